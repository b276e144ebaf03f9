#include "dispatch/message_queue.h"

#include <new>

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
    {
        queue_lock lock(lock_);
        items_.emplace_back();
        items_.back() = std::move(m);
    }
    SetEvent(event_);
}

bool message_queue::pop(queue_message& out, DWORD timeout)
{
    for (;;) {
        if (WaitForSingleObject(event_, timeout) != WAIT_OBJECT_0)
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
        if (items_.empty())
            ResetEvent(event_);
        return true;
    }
}

} // namespace tess::r
