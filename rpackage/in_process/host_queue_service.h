// The host thread's waits while R runs: its queue is served and its window
// messages dispatched until R asks for input again.
#pragma once

#include "winc/user.h"

namespace tess::r {

// Waits for event, dispatching this thread's messages for window ((HWND)-1:
// only thread messages; null: all). 0 when the event is set, -1 when WM_QUIT
// was taken (or the wait failed).
int wait_pumping(HANDLE event, HWND window);

// Serves to_host (text, routine calls, callables) until a message comes that
// is not served, above all R asking for input, whose prompt is dropped. A
// WM_QUIT taken meanwhile is posted again afterwards, for the host's own
// loop.
void serve_host_queue_until_input();

} // namespace tess::r
