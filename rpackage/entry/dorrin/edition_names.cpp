/*
 * Supplies this edition's library file names, load-failure text, unload notice, package name and R
 * program name as constant data.
 */
#include "entry/edition_names.h"

namespace tess::r {

constinit const edition_names edition{
    .host_library_file = u"sablon.so",
    .host_library_load_failure = "Failed to load 'sablon.so'",
    .unload_notice = "nimbrel Terminated!\n",
    .package_library = "nimbrel",
    .own_library_file = u"nimbrel.so",
    .r_program_name = "tessellon:nimbrel",
};

} // namespace tess::r
