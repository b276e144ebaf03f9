#include "dispatch/call_dispatcher.h"
#include "dispatch/host_interrupts.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "in_process/host_queue_service.h"
#include "in_process/r_start.h"

// Exported by R, not declared in its headers on this system.
extern "C" void run_Rmainloop(void);

namespace tess::r {

void r_thread_main(void*)
{
    if (start_r()) {
        run_Rmainloop();
        return;
    }
    try {
        queue_message failed(console_input_request, nullptr);
        call_dispatcher::instance().to_host.push(failed);
    } catch (...) {
    }
}

bool start_embedded_r()
{
    if (!api_entry || !bind_host_thread(GetCurrentThreadId())) return false;
    in_process = true;
    host = api_entry(true);
    if (!host) return false;
    host->last_error();
    host->host_status();
    let_host_see_interrupts();
    if (_beginthread(r_thread_main, 0, nullptr) == static_cast<uintptr_t>(-1)) return false;
    message_queue& queue = call_dispatcher::instance().to_host;
    for (;;) {
        wait_pumping(queue.event(), reinterpret_cast<HWND>(-1));
        queue_message m;
        queue.pop(m, 0);
        if (m.empty()) return false;
        // Anything not served is R asking for its first input.
        if (handle_host_message(m)) return true;
    }
}

} // namespace tess::r
