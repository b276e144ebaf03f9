// A first-in, first-out queue of messages read by one thread. Its manual-reset
// event is set after every push and reset when the queue runs empty, so a
// reader waits on the event, never polls. Before it sleeps a reader spins for
// a moment: the baton mostly comes back within microseconds, and waking a
// thread that sleeps costs more than that.
#pragma once

#include "dispatch/queue_message.h"

#include "winc/kernel.h"

#include <atomic>
#include <list>

namespace tess::r {

class message_queue {
public:
    // Throws std::bad_alloc when the event cannot be made.
    message_queue();
    message_queue(const message_queue&) = delete;
    message_queue& operator=(const message_queue&) = delete;
    // The messages still queued are destroyed, letting go of what they own.
    ~message_queue();

    // Appends m at the back and sets the event; m is left kind 0 and empty.
    // Throws std::bad_alloc with m untouched.
    void push(queue_message& m);
    // Moves the front message into out (out's old payload is let go). False
    // when nothing came within timeout milliseconds (INFINITE allowed), with
    // out untouched.
    bool pop(queue_message& out, DWORD timeout);
    // Spins for a moment while the queue is empty (not at all on a machine
    // with one processor); true once a message is queued.
    bool arrives_soon() const noexcept;
    // For waits that also dispatch window messages.
    HANDLE event() const noexcept { return event_; }

private:
    CRITICAL_SECTION lock_;
    HANDLE event_ = nullptr;
    std::list<queue_message> items_;
    // Mirrors !items_.empty(), written under the lock, so a spinning reader
    // looks without taking it.
    std::atomic<bool> queued_{false};
};

} // namespace tess::r
