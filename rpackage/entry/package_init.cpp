/*
 * Loads the host-access library before registering any routine.
 */
#include "entry/package_init.h"

#include "entry/edition_names.h"
#include "entry/host_library.h"
#include "entry/library_state.h"
#include "entry/routine_table.h"

namespace tess::r {

void initialize_package(DllInfo* info)
{
    // Rf_error does not return, so a failed load registers nothing.
    if (!load_host_library(own_module)) Rf_error("%s", edition.host_library_load_failure);
    register_routines(info);
}

} // namespace tess::r
