#include "dispatch/host_interrupts.h"

#include "r/r_api.h"

#include "winc/loader.h"

// R declares its interrupt flags only for graphics devices.
#include <R_ext/GraphicsEngine.h>

namespace tess::r {
namespace {

// The host's core library, as the host-access library loads it.
constexpr char16_t core_library[] = u"Plexcore.so";

using set_cancel_check = void (*)(int (*)());

} // namespace

int r_interrupt_pending() noexcept
{
    // Written by R's signal handler, read here on whatever thread asks.
    return *static_cast<volatile int*>(&R_interrupts_pending) != 0 ? 1 : 0;
}

void let_host_see_interrupts() noexcept
{
    HMODULE core = GetModuleHandleW(core_library);
    if (core == nullptr) return;
    if (auto set = reinterpret_cast<set_cancel_check>(GetProcAddress(core, "plexcore_set_cancel_check")))
        set(&r_interrupt_pending);
}

} // namespace tess::r
