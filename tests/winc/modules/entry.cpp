// A library with a DllMain, to see what WINC_DLL_ENTRY passes and when.
#include "winc/loader.h"

namespace {

HMODULE attached_as = nullptr;
int attaches = 0;
void (*detach_hook)(HMODULE, DWORD) = nullptr;

// On attach, records the handle and counts the call. Any other reason goes to the hook set through
// winc_test_on_detach, if there is one.
BOOL dll_main(HMODULE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        attached_as = self;
        ++attaches;
        DisableThreadLibraryCalls(self);
    } else if (detach_hook) {
        detach_hook(self, reason);
    }
    return TRUE;
}

} // namespace

WINC_DLL_ENTRY(dll_main);

// Gives the number of attaches through count, and returns the handle from the last attach, or
// nullptr if none has happened.
extern "C" __attribute__((visibility("default"))) HMODULE winc_test_attached_as(int* count)
{
    *count = attaches;
    return attached_as;
}

extern "C" __attribute__((visibility("default"))) void winc_test_on_detach(void (*hook)(HMODULE, DWORD))
{
    detach_hook = hook;
}
