// A library with a version record whose file and product versions differ.
#include "winc/version.h"

WINC_VERSION_RESOURCE(5, 6, 7, 8, 1, 2, 3, 4);

extern "C" __attribute__((visibility("default"))) int winc_test_versioned() { return 1; }
