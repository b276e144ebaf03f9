// The one wait engine behind kernel objects and thread message queues.
//
// Every waitable state (event flags, thread ends, queue wake bits) is guarded
// by one process-wide mutex. A waiting thread owns a condition variable and
// registers it on everything it waits for; whoever changes such a state
// wakes the registered waiters, which then re-check under the same mutex.
// One mutex keeps wait-all and message waits free of lock-ordering problems.
#pragma once

#include "winc/types.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace winc::detail {

// Never destroyed, so threads still running during exit can wait and post.
std::mutex& engine_mutex();

// Something waiters can register on. All members need the engine mutex.
class wait_target {
public:
    void add_waiter(std::condition_variable* cv) { waiters_.push_back(cv); }
    void remove_waiter(std::condition_variable* cv);
    void wake_waiters();

private:
    std::vector<std::condition_variable*> waiters_;
};

// A kernel object reached through a HANDLE. The handle table holds one
// reference per handle; a wait holds its own, so closing a handle while
// another thread waits on it is safe.
class kernel_object : public wait_target {
public:
    virtual ~kernel_object() = default;
    virtual bool signalled() const = 0;
    // The wait took the object: an auto-reset event resets here.
    virtual void acquired() {}
};

// Input a message wait watches besides its objects: the caller's queue.
class input_watch {
public:
    virtual wait_target& input_target() = 0;
    virtual bool input_ready(DWORD wake_mask) const = 0;
    // The wait returned for the input: it is no longer new.
    virtual void input_taken(DWORD wake_mask) = 0;

protected:
    ~input_watch() = default;
};

// Both take the engine mutex themselves.
HANDLE insert_handle(std::shared_ptr<kernel_object> object);
bool close_handle(HANDLE handle);

// Needs the engine mutex; null for a handle that is not in the table.
std::shared_ptr<kernel_object> find_handle(HANDLE handle);

template <class T> std::shared_ptr<T> find_handle_as(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(find_handle(handle));
}

// WaitForMultipleObjects with optional input (MsgWaitForMultipleObjects):
// WAIT_OBJECT_0 + count stands for the input. Takes the engine mutex.
DWORD wait_for(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds, input_watch* input,
               DWORD wake_mask);

} // namespace winc::detail
