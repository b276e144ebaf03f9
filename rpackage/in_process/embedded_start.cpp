#include "dispatch/call_dispatcher.h"
#include "dispatch/host_interrupts.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "in_process/host_queue_service.h"
#include "in_process/r_start.h"

#include <csignal>
#include <pthread.h>

// Exported by R, not declared in its headers on this system.
extern "C" void run_Rmainloop(void);

namespace tess::r {
namespace {

// SIGINT belongs to the R thread: R's handlers (Sys.sleep installs one that
// jumps) may only run where R runs. The host thread blocks it before the R
// thread starts, so that the R thread, and every thread the host thread
// starts later, inherits the mask, and the R thread takes it back.
void set_sigint_blocked(bool blocked) noexcept
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &interrupt, nullptr);
}

} // namespace

void r_thread_main(void*)
{
    set_sigint_blocked(false);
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
    set_sigint_blocked(true);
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
