#include "dispatch/host_interrupts.h"

#include "r/r_api.h"

#include "winc/loader.h"

#include <atomic>

// R declares its interrupt flags only for graphics devices.
#include <R_ext/GraphicsEngine.h>

namespace tess::r {
namespace {

// The host's core library, as the host-access library loads it.
constexpr char16_t core_library[] = u"Plexcore.so";

using set_cancel_check = void (*)(int (*)());

std::atomic<bool> host_break{false};

} // namespace

int r_interrupt_pending() noexcept
{
    // Written by R's signal handler, read here on whatever thread asks.
    if (*static_cast<volatile int*>(&R_interrupts_pending) != 0) return 1;
    return host_break.load(std::memory_order_relaxed) ? 1 : 0;
}

void note_host_break() noexcept { host_break.store(true, std::memory_order_relaxed); }

bool take_host_break() noexcept { return host_break.exchange(false, std::memory_order_relaxed); }

void let_host_see_interrupts() noexcept
{
    HMODULE core = GetModuleHandleW(core_library);
    if (core == nullptr) return;
    if (auto set = reinterpret_cast<set_cancel_check>(GetProcAddress(core, "plexcore_set_cancel_check")))
        set(&r_interrupt_pending);
}

} // namespace tess::r
