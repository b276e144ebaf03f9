// The version record callers read without loading the file: the host's
// product version decides behaviour on their side, the file version does not.
#include "winc/version.h"

// Lets the comma-separated words from the build expand into the macro's eight
// arguments.
#define PLEXCORE_VERSION_RECORD(...) WINC_VERSION_RESOURCE(__VA_ARGS__)

PLEXCORE_VERSION_RECORD(PLEXCORE_FILE_VERSION, PLEXCORE_PRODUCT_VERSION);
