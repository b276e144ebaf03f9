#include "dispatch/host_thread.h"

#include <atomic>

namespace tess::r {

namespace {
// The baton already orders every access; atomic only so that a thread that
// merely asks is never a data race.
std::atomic<DWORD> bound_thread{0};
} // namespace

DWORD host_thread() noexcept { return bound_thread.load(std::memory_order_acquire); }

bool bind_host_thread(DWORD thread) noexcept
{
    DWORD none = 0;
    return thread != 0 && bound_thread.compare_exchange_strong(none, thread, std::memory_order_acq_rel);
}

bool on_host_thread() noexcept
{
    const DWORD bound = host_thread();
    return bound != 0 && bound == GetCurrentThreadId();
}

} // namespace tess::r
