#include "dispatch/call_dispatcher.h"

#include "dispatch/error_reporting.h"
#include "dispatch/host_interrupts.h"
#include "dispatch/host_object.h"
#include "dispatch/host_task.h"
#include "dispatch/host_thread.h"
#include "dispatch/r_condition_catcher.h"
#include "dispatch/r_stack_bounds.h"
#include "r/r_error.h"
#include "r/r_interrupts.h"
#include "r/r_protect.h"

#include <exception>
#include <string>
#include <utility>

// Exported by R, declared only in a header meant for graphics devices.
extern "C" int R_interrupts_pending;

namespace tess::r {

namespace {

constexpr const char* unbound_text = "Could not bind to a valid Tessellon installation";

// How often the waiting R thread asks the host object for a break: the
// host's own read may be the one to stop, and only this thread may ask.
constexpr DWORD break_poll_ms = 100;

// Waits for the host thread's reply. A break answered meanwhile is noted for
// the host's cancel check once; R takes it when the call is back.
bool wait_for_reply(queue_message& reply)
{
    message_queue& to_r = call_dispatcher::instance().to_r;
    void* host = current_host();
    if (!host) return to_r.pop(reply, INFINITE);
    bool noted = false;
    for (;;) {
        if (to_r.pop(reply, noted ? INFINITE : break_poll_ms)) return true;
        if (WaitForSingleObject(to_r.event(), 0) == WAIT_FAILED) return false;
        if (!noted && host_poll_break(host)) {
            note_host_break();
            noted = true;
        }
    }
}

// Hands the call to the host thread and waits for its reply. Returns the
// result still preserved by the reply, which the caller ends.
SEXP hand_off(packed_call* p)
{
    call_dispatcher& d = call_dispatcher::instance();
    {
        queue_message call = queue_message::call(p);
        d.to_host.push(call);
    }
    queue_message reply;
    if (!wait_for_reply(reply))
        throw r_error("The wait for the host thread failed");
    // Only a routine result may answer a routine call; anything else means
    // the host broke the turn order, and its payload is no SEXP.
    if (reply.kind() != routine_result)
        throw r_error("The host thread answered a routine call out of turn");
    return static_cast<SEXP>(reply.release());
}

// Defines .tess_err from the pending text and empties it. An allocation
// failure here is R's own error; the text then stays pending.
void deliver_pending_error()
{
    std::string& pending = call_dispatcher::instance().pending_error;
    if (pending.empty())
        return;
    protect_counter protect;
    SEXP text = protect.protect(Rf_mkCharLenCE(pending.data(), static_cast<int>(pending.size()), CE_UTF8));
    SEXP value = protect.protect(Rf_ScalarString(text));
    Rf_defineVar(Rf_install(".tess_err"), value, R_GlobalEnv);
    pending.clear();
}

// The routine call of a kind-5 message, on the host thread: an R error may
// not jump from here to frames of the R thread, and an exception may not
// leave into the host's message loop. Both become pending text; the result
// is then R NULL. Returns the result preserved.
SEXP invoke_on_host(packed_call* call)
{
    adopt_r_stack_bounds();
    SEXP result = nullptr;
    const bool completed = run_catching_r_conditions([call, &result] {
        const unread_library_error_sweep sweep;
        result = call->invoke();
        if (result) R_PreserveObject(result);
    });
    if (completed) return result;
    if (result) R_ReleaseObject(result);
    R_PreserveObject(R_NilValue);
    return R_NilValue;
}

void deliver_host_text(const wide_string* text)
{
    void* host = current_host();
    if (!host || !text || text->empty())
        return;
    host_message(host, text->c_str() + 1, static_cast<int>((*text)[0]) - '0');
}

} // namespace

call_dispatcher& call_dispatcher::instance()
{
    static call_dispatcher dispatcher;
    return dispatcher;
}

SEXP guarded_call(packed_call* p)
{
    if (host_thread() == 0)
        throw r_error(unbound_text);
    if (!host_thread_exists())
        throw r_error(no_host_thread_text);
    if (on_host_thread())
        return p->invoke();
    SEXP result = hand_off(p);
    adopt_r_stack_bounds();
    owe_interrupt_check();
    if (take_host_break()) R_interrupts_pending = 1;
    deliver_pending_error();
    if (result)
        R_ReleaseObject(result);
    return result;
}

bool handle_host_message(queue_message& m)
{
    switch (m.kind()) {
    case host_text:
        deliver_host_text(m.text());
        return false;
    case routine_call: {
        SEXP result = invoke_on_host(m.packed());
        // The reply takes over the preservation made above.
        queue_message reply(routine_result, result);
        call_dispatcher::instance().to_r.push(reply);
        return false;
    }
    case host_callable: {
        adopt_r_stack_bounds();
        interrupts_held held;
        m.task()->run();
        return false;
    }
    default:
        return true;
    }
}

void run_on_host(std::function<void()> f)
{
    if (on_host_thread()) {
        f();
        return;
    }
    if (!host_thread_exists())
        throw r_error(no_host_thread_text);
    host_task task(std::move(f));
    {
        queue_message message = queue_message::callable(&task);
        call_dispatcher::instance().to_host.push(message);
    }
    WaitForSingleObject(task.done_event, INFINITE);
    adopt_r_stack_bounds();
    if (task.failure)
        std::rethrow_exception(task.failure);
}

} // namespace tess::r
