// The library's load hook and the init routine that R calls when the package
// loads it.
#include "entry/host_library.h"
#include "entry/library_state.h"
#include "r/r_api.h"
#include "entry/routine_table.h"

#include "winc/platform.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    using namespace tess::r;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        own_module = module;
        host = nullptr;
        // A failure shows when R calls the init routine, which tries again.
        load_host_library(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Pinned, so this runs only at process exit. host stays: the object
        // is static inside the host-access library.
        if (host_library) FreeLibrary(host_library);
        host_library = nullptr;
        OutputDebugStringA("nimbrel_nuvex Terminated!\n");
    }
    return TRUE;
}

} // namespace

WINC_DLL_ENTRY(DllMain);

extern "C" __attribute__((visibility("default"))) void R_init_nimbrel_nuvex(DllInfo* info)
{
    using namespace tess::r;
    if (!load_host_library(own_module)) Rf_error("%s", host_library_load_failure);
    register_routines(info);
}
