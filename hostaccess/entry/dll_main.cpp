// The library's load and unload hook. Loading does nothing else: everything
// else waits for the first call, and unloading leaves the host core, its DLL
// directory and COM in place (the exit list tears down the statics).
#include "winc/platform.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}

} // namespace

WINC_DLL_ENTRY(DllMain);
