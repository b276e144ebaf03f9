// A library built into several folders under one file name, each copy with its
// own id, so a test can tell which folder the search took it from.
#ifndef MODULE_ID
#error "MODULE_ID must be defined"
#endif

extern "C" __attribute__((visibility("default"))) int winc_test_module_id() { return MODULE_ID; }
