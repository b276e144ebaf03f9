#include "dispatch/r_stack_bounds.h"

#include "r/r_api.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#define CSTACK_DEFNS 1
#include <Rinterface.h>

// Exported by R, not declared in its headers: 1 when the stack grows down.
extern "C" int R_CStackDir;

namespace tess::r {
namespace {

std::atomic<bool> following{false};

struct stack_bounds {
    uintptr_t start = 0;
    uintptr_t limit = static_cast<uintptr_t>(-1);
};

bool main_thread_unlimited()
{
    if (gettid() != getpid()) return false;
    rlimit limit{};
    return getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

stack_bounds read_bounds()
{
    stack_bounds bounds;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bounds;
    void* low = nullptr;
    size_t size = 0;
    const bool read = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!read || size == 0) return bounds;
    // The stack grows down from its top; R keeps 5% back for the error it
    // raises at the limit, as its own start-up does.
    bounds.start = reinterpret_cast<uintptr_t>(low) + size;
    if (!main_thread_unlimited()) bounds.limit = static_cast<uintptr_t>(0.95 * static_cast<double>(size));
    return bounds;
}

} // namespace

void let_r_stack_bounds_follow_the_baton() noexcept { following.store(true, std::memory_order_release); }

void adopt_r_stack_bounds() noexcept
{
    if (!following.load(std::memory_order_acquire)) return;
    thread_local const stack_bounds own = read_bounds();
    R_CStackStart = own.start;
    R_CStackLimit = own.limit;
    R_CStackDir = 1;
}

} // namespace tess::r
