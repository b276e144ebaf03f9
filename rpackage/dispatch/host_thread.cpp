#include "dispatch/host_thread.h"

#include <atomic>
#include <pthread.h>

namespace tess::r {

namespace {
// The baton already orders every access; atomic only so that a thread that
// merely asks is never a data race.
std::atomic<DWORD> bound_thread{0};
std::atomic<bool> lost_in_fork{false};

// Per thread, so that forks on two threads at once cannot mix their answers;
// the child's one thread keeps the value its parent thread set.
thread_local bool forking_on_host = false;

void before_fork() noexcept { forking_on_host = on_host_thread(); }

// winc's thread id is the kernel's, which the child's thread does not share
// with the thread it was copied from.
void in_child() noexcept
{
    if (forking_on_host)
        bound_thread.store(GetCurrentThreadId(), std::memory_order_release);
    else if (bound_thread.load(std::memory_order_acquire) != 0)
        lost_in_fork.store(true, std::memory_order_release);
}
} // namespace

DWORD host_thread() noexcept { return bound_thread.load(std::memory_order_acquire); }

bool bind_host_thread(DWORD thread) noexcept
{
    DWORD none = 0;
    if (thread == 0 || !bound_thread.compare_exchange_strong(none, thread, std::memory_order_acq_rel))
        return false;
    // Once only, as binding is. glibc drops the handlers again when this
    // library is unloaded.
    pthread_atfork(before_fork, nullptr, in_child);
    return true;
}

bool on_host_thread() noexcept
{
    const DWORD bound = host_thread();
    return bound != 0 && bound == GetCurrentThreadId();
}

bool host_thread_exists() noexcept { return !lost_in_fork.load(std::memory_order_acquire); }

} // namespace tess::r
