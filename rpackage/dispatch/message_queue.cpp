#include "dispatch/message_queue.h"

#include <chrono>
#include <new>
#include <sched.h>

namespace tess::r {

namespace {

// The spin count the host's own queues use; a hint only.
constexpr DWORD queue_spin_count = 0x80000400;

class queue_lock {
public:
    explicit queue_lock(CRITICAL_SECTION& cs) noexcept : cs_(cs) { EnterCriticalSection(&cs_); }
    queue_lock(const queue_lock&) = delete;
    queue_lock& operator=(const queue_lock&) = delete;
    ~queue_lock() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION& cs_;
};

// A few times what putting a thread to sleep and waking it again costs, and
// longer than most routine calls take; a message that takes longer is waited
// for on the event, so a long call costs the waiting thread this much
// processor time and no more.
constexpr std::chrono::microseconds spin_time{100};

// Only where the thread that is to answer can run meanwhile: the processors
// this process may use, not those the machine has.
bool can_spin()
{
    static const bool several_processors = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
    }();
    return several_processors;
}

inline void pause_processor() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

message_queue::message_queue()
{
    InitializeCriticalSectionAndSpinCount(&lock_, queue_spin_count);
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event_) {
        DeleteCriticalSection(&lock_);
        throw std::bad_alloc();
    }
}

message_queue::~message_queue()
{
    DeleteCriticalSection(&lock_);
    CloseHandle(event_);
    items_.clear();
}

void message_queue::push(queue_message& m)
{
    queue_lock lock(lock_);
    items_.emplace_back();
    items_.back() = std::move(m);
    // Set before the lock is left: a spinning reader may take the message
    // the moment it can lock, and the event must not be set after the reader
    // emptied the queue and reset it, or the next wait would end on nothing.
    SetEvent(event_);
    queued_.store(true, std::memory_order_release);
}

bool message_queue::arrives_soon() const noexcept
{
    if (queued_.load(std::memory_order_acquire)) return true;
    if (!can_spin()) return false;
    using clock = std::chrono::steady_clock;
    const clock::time_point until = clock::now() + spin_time;
    do {
        for (int i = 0; i < 64; ++i) {
            pause_processor();
            if (queued_.load(std::memory_order_acquire)) return true;
        }
    } while (clock::now() < until);
    return false;
}

bool message_queue::pop(queue_message& out, DWORD timeout)
{
    for (;;) {
        // A message already queued needs no wait on the event.
        const bool queued =
            timeout == 0 ? queued_.load(std::memory_order_acquire) : arrives_soon();
        if (!queued && WaitForSingleObject(event_, timeout) != WAIT_OBJECT_0)
            return false;
        queue_lock lock(lock_);
        if (items_.empty()) {
            // Another reader took it, or the event outlived its message.
            ResetEvent(event_);
            continue;
        }
        queue_message& front = items_.front();
        const int32_t kind = front.kind();
        out.reset(kind, front.release());
        items_.pop_front();
        if (items_.empty()) {
            queued_.store(false, std::memory_order_relaxed);
            ResetEvent(event_);
        }
        return true;
    }
}

} // namespace tess::r
