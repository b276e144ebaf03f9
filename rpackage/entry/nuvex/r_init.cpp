// The init routine R finds by the library's name.
#include "entry/package_init.h"

extern "C" __attribute__((visibility("default"))) void R_init_nimbrel_nuvex(DllInfo* info)
{
    tess::r::initialize_package(info);
}
