// The host thread's side of the baton as a host application would run it:
// wait on the host queue's event and on the thread's window messages,
// dispatch the latter, serve the former, until a message comes that is not
// served (R asking for input) or WM_QUIT arrives.
#pragma once

#include "dispatch/call_dispatcher.h"

#include "winc/user.h"

namespace tess::r::testing {

enum class pump_end { unserved, quit };

inline pump_end pump_host_queue(queue_message& unserved)
{
    message_queue& queue = call_dispatcher::instance().to_host;
    HANDLE event = queue.event();
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_POSTMESSAGE);
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT)
                    return pump_end::quit;
                DispatchMessageW(&msg);
            }
            continue;
        }
        queue_message m;
        if (!queue.pop(m, 0))
            continue;
        if (handle_host_message(m)) {
            unserved = std::move(m);
            return pump_end::unserved;
        }
    }
}

} // namespace tess::r::testing
