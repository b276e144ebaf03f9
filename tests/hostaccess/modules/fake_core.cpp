// A stand-in for the host core library, as small as the binding needs: a
// library that loads from the installation's bin folder and, when built with
// FAKE_CORE_PRODUCT_VERSION, carries a version record. Its file version
// differs from its product version on purpose: binding reads the product one.
#include "winc/version.h"

#ifdef FAKE_CORE_PRODUCT_VERSION
// One more expansion step, so that the four product words become four arguments.
#define FAKE_CORE_VERSION_RECORD(...) WINC_VERSION_RESOURCE(__VA_ARGS__)
FAKE_CORE_VERSION_RECORD(9, 8, 7, 6, FAKE_CORE_PRODUCT_VERSION);
#endif

extern "C" __attribute__((visibility("default"))) int fake_core_marker() { return 1; }
