// The hand-off between the R thread and the host thread. At any moment one of
// the two runs and the other waits on its own queue, so R is never used by
// both at once. In standalone R both are R's thread and the queues stay
// empty.
#pragma once

#include "dispatch/message_queue.h"
#include "dispatch/packed_call.h"

#include <functional>
#include <string>

namespace tess::r {

class call_dispatcher {
public:
    // Made on first use; destroyed at process exit in the reverse order.
    static call_dispatcher& instance();

    call_dispatcher(const call_dispatcher&) = delete;
    call_dispatcher& operator=(const call_dispatcher&) = delete;
    ~call_dispatcher() { pending_error.clear(); }

    // Read by the R thread: commands and routine results.
    message_queue to_r;
    // Read by the host thread: input requests, text, routine calls, callables.
    message_queue to_host;
    // UTF-8 error text collected in process, delivered as .tess_err by the
    // next hand-off; texts are separated by single newlines.
    std::string pending_error;

private:
    call_dispatcher() = default;
};

// Serves one message taken from to_host, on the host thread. False when it
// was served; true for any kind it does not serve (above all R asking for
// input), leaving the message untouched for the caller. Routine calls run
// under R's top-level guard, and whatever they throw or raise becomes
// pending error text with R NULL as result, so nothing jumps out of this
// thread's frames. Throws std::bad_alloc only when the reply cannot be queued.
bool handle_host_message(queue_message& m);

// Runs f on the host thread and returns once it has run; what f throws is
// thrown again here.
void run_on_host(std::function<void()> f);

} // namespace tess::r
