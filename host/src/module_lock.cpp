#include "module_lock.h"

#include <atomic>

namespace host {
namespace {

std::atomic<long> live_objects{0};
std::atomic<long> server_locks{0};

} // namespace

void object_created() { live_objects.fetch_add(1, std::memory_order_relaxed); }
void object_destroyed() { live_objects.fetch_sub(1, std::memory_order_acq_rel); }

void lock_server(bool lock)
{
    if (lock) {
        server_locks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // An unlock without a lock is ignored, so that it cannot cancel a later
    // caller's lock.
    long current = server_locks.load(std::memory_order_relaxed);
    while (current > 0 &&
           !server_locks.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {
    }
}

bool module_in_use()
{
    return live_objects.load(std::memory_order_acquire) > 0 ||
           server_locks.load(std::memory_order_acquire) > 0;
}

} // namespace host
