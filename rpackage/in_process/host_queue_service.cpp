#include "in_process/host_queue_service.h"

#include "dispatch/call_dispatcher.h"

namespace tess::r {
namespace {

// Mouse moves and buttons, posted messages, timers, paint, sent messages;
// not keyboard input or hot keys.
constexpr DWORD wake_mask = 0x7E;

bool event_set(HANDLE event) { return WaitForMultipleObjects(1, &event, FALSE, 0) == WAIT_OBJECT_0; }

} // namespace

int wait_pumping(HANDLE event, HWND window)
{
    DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, wake_mask);
    for (;;) {
        if (woke == WAIT_OBJECT_0) return 0;
        if (woke != WAIT_OBJECT_0 + 1) return -1;
        if (event_set(event)) return 0;
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return -1;
            DispatchMessageW(&msg);
        }
        woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, wake_mask);
    }
}

void serve_host_queue_until_input()
{
    message_queue& queue = call_dispatcher::instance().to_host;
    HANDLE event = queue.event();
    bool quit = false;
    WPARAM quit_code = 0;
    for (;;) {
        // The R thread mostly hands the baton back within microseconds: a
        // short spin spares both threads a sleep and a wake-up.
        if (!queue.arrives_soon() && !event_set(event)) {
            const DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, wake_mask);
            if (woke == WAIT_OBJECT_0 + 1) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    if (msg.message == WM_QUIT) {
                        quit = true;
                        quit_code = msg.wParam;
                        continue;
                    }
                    DispatchMessageW(&msg);
                }
                continue;
            }
            if (woke != WAIT_OBJECT_0) {
                // The wait itself failed: the baton still has to come back.
                queue_message m;
                if (queue.pop(m, INFINITE) && handle_host_message(m)) break;
                continue;
            }
        }
        queue_message m;
        if (!queue.pop(m, 0)) continue;
        if (handle_host_message(m)) break;
    }
    if (quit) PostQuitMessage(static_cast<int>(quit_code));
}

} // namespace tess::r
