// The library's load hook and the init routine that R calls when the package
// loads it.
#include "entry/edition_names.h"
#include "entry/host_library.h"
#include "entry/library_state.h"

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
        OutputDebugStringA(edition.unload_notice);
    }
    return TRUE;
}

} // namespace

WINC_DLL_ENTRY(DllMain);
