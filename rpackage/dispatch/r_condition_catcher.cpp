#include "dispatch/r_condition_catcher.h"

#include "dispatch/error_reporting.h"
#include "r/held_warnings.h"
#include "r/r_api.h"
#include "r/r_interrupts.h"

#include <R_ext/Parse.h>

#include <exception>
#include <string>

// Exported by R, declared only in a header meant for graphics devices.
extern "C" int R_interrupts_pending;

namespace tess::r {
namespace {

struct catch_state {
    const std::function<void()>* body;
    std::string failure;
    bool failed = false;
    bool interrupted = false;
};

SEXP run_body(void* data)
{
    auto* state = static_cast<catch_state*>(data);
    try {
        (*state->body)();
    } catch (const std::exception& e) {
        state->failed = true;
        try {
            state->failure = e.what();
        } catch (...) {
        }
    } catch (...) {
        state->failed = true;
    }
    return R_NilValue;
}

// The message element of a condition, read without calling R.
std::string condition_message(SEXP condition)
{
    if (TYPEOF(condition) == VECSXP && XLENGTH(condition) > 0) {
        SEXP message = VECTOR_ELT(condition, 0);
        if (TYPEOF(message) == STRSXP && XLENGTH(message) > 0 && STRING_ELT(message, 0) != NA_STRING)
            return Rf_translateCharUTF8(STRING_ELT(message, 0));
    }
    return "unknown R error";
}

void on_condition(SEXP condition, catch_state& state)
{
    state.failed = true;
    if (Rf_inherits(condition, "interrupt")) {
        state.interrupted = true;
        return;
    }
    state.failure = condition_message(condition);
    if (state.failure.empty()) state.failure = "unknown R error";
}

// .Call's entry for the body: the catch state travels as an external pointer.
SEXP body_entry(SEXP data)
{
    return run_body(R_ExternalPtrAddr(data));
}

// The warning handler's native half: the text waits for the routine's
// outermost frame on the R thread, where the caller's handlers live.
SEXP hold_entry(SEXP message)
{
    if (TYPEOF(message) == STRSXP && XLENGTH(message) > 0 && STRING_ELT(message, 0) != NA_STRING) {
        try {
            hold_warning(Rf_translateCharUTF8(STRING_ELT(message, 0)));
        } catch (...) {
        }
    }
    return R_NilValue;
}

SEXP native_entry(SEXP (*f)(SEXP))
{
    return R_MakeExternalPtrFn(reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(f)), Rf_install("native symbol"),
                               R_NilValue);
}

// The catcher, one closure made once. It sets up by hand what
// tryCatch(withCallingHandlers(...)) would: exiting handlers for errors and
// interrupts, whose jump makes the closure return the handler's result list,
// and above them the calling handler that holds a warning. tryCatch builds
// its helper closures and handler lists anew on every call, which costs more
// than the hand-off of the baton itself. Plain pointers rather than a guarded
// static: R may jump out of the making, which is then tried again next time.
SEXP catcher_function = nullptr;

void make_catcher()
{
    ParseStatus status = PARSE_NULL;
    SEXP source = PROTECT(Rf_mkString(
        "{\n"
        "  exits <- c('error', 'interrupt')\n"
        "  exit_handlers <- list(NULL, NULL)\n"
        "  hold_handler <- list(function(w) { .Call(hold, conditionMessage(w)); invokeRestart('muffleWarning') })\n"
        "  function(data) {\n"
        "    .Internal(.addCondHands(exits, exit_handlers, environment(), environment(), FALSE))\n"
        "    .Internal(.addCondHands('warning', hold_handler, environment(), NULL, TRUE))\n"
        "    .Call(body, data)\n"
        "  }\n"
        "}"));
    SEXP parsed = PROTECT(R_ParseVector(source, 1, &status, R_NilValue));
    SEXP entries = PROTECT(R_NewEnv(R_BaseEnv, FALSE, 0));
    SEXP body = PROTECT(native_entry(body_entry));
    Rf_defineVar(Rf_install("body"), body, entries);
    SEXP hold = PROTECT(native_entry(hold_entry));
    Rf_defineVar(Rf_install("hold"), hold, entries);
    SEXP function = PROTECT(Rf_eval(VECTOR_ELT(parsed, 0), entries));
    R_PreserveObject(function);
    UNPROTECT(6);
    catcher_function = function;
}

// What an exiting handler caught: the condition, or for an error raised
// from C (which R signals without making a condition) its text in R's error
// buffer.
void on_caught(SEXP caught, catch_state& state)
{
    SEXP condition = TYPEOF(caught) == VECSXP && XLENGTH(caught) > 0 ? VECTOR_ELT(caught, 0) : R_NilValue;
    if (condition != R_NilValue) {
        on_condition(condition, state);
        return;
    }
    state.failed = true;
    state.failure = Rf_translateCharUTF8(Rf_mkCharCE(R_curErrorBuf(), CE_NATIVE));
    if (state.failure.empty()) state.failure = "unknown R error";
}

// Runs in a top-level context of its own, so that whatever R raises here
// ends here, never in frames of another thread's stack. Nothing in this
// frame has a destructor: R may jump out of it.
void catch_in_own_context(void* data)
{
    auto* state = static_cast<catch_state*>(data);
    if (!catcher_function) make_catcher();
    SEXP pointer = PROTECT(R_MakeExternalPtr(state, R_NilValue, R_NilValue));
    SEXP call = PROTECT(Rf_lang2(catcher_function, pointer));
    // The body's entry returns R NULL; a caught condition makes the closure
    // return the handler's result list instead.
    SEXP caught = PROTECT(Rf_eval(call, R_GlobalEnv));
    if (caught != R_NilValue) on_caught(caught, *state);
    UNPROTECT(3);
}

} // namespace

bool run_catching_r_conditions(const std::function<void()>& body) noexcept
{
    catch_state state{&body, {}, false, false};
    bool ended_in_context = false;
    {
        // R's asynchronous events (an interrupt, a time limit) are checked
        // only where the R thread runs; here they stay pending for it.
        interrupts_held held;
        ended_in_context = R_ToplevelExec(catch_in_own_context, &state) == TRUE;
    }
    if (!ended_in_context && !state.failed) {
        state.failed = true;
        state.failure = "R stopped the call before it could run";
    }
    if (!state.failed) return true;
    try {
        // An interrupt is carried back as R's pending interrupt, which the
        // R thread serves at the routine's outermost frame.
        if (state.interrupted)
            R_interrupts_pending = 1;
        else
            append_pending_error(state.failure.empty() ? "out of memory" : state.failure);
    } catch (...) {
    }
    return false;
}

} // namespace tess::r
