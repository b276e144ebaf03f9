/*
 * The nuvex edition's names: the host-access library it loads, the messages it prints and the
 * names R knows it by.
 */
#include "entry/edition_names.h"

namespace tess::r {

constinit const edition_names edition{
    .host_library_file = u"sablon_nuvex.so",
    .host_library_load_failure = "Failed to load 'sablon_nuvex.so'",
    .unload_notice = "nimbrel_nuvex Terminated!\n",
    .package_library = "nimbrel_nuvex",
    .own_library_file = u"nimbrel_nuvex.so",
    .r_program_name = "tessellon:nimbrel_nuvex",
};

} // namespace tess::r
