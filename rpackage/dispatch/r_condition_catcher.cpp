#include "dispatch/r_condition_catcher.h"

#include "dispatch/error_reporting.h"
#include "r/r_api.h"
#include "r/r_protect.h"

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

void on_condition(SEXP condition, void* data)
{
    auto* state = static_cast<catch_state*>(data);
    state->failed = true;
    if (Rf_inherits(condition, "interrupt")) {
        // R cleared the flag when it raised the interrupt; set again, it is
        // taken by the R thread at its next check.
        R_interrupts_pending = 1;
        state->interrupted = true;
        return;
    }
    state->failure = condition_message(condition);
    if (state->failure.empty()) state->failure = "unknown R error";
}

// .Call's entry for the body: the catch state travels as an external pointer.
SEXP body_entry(SEXP data)
{
    return run_body(R_ExternalPtrAddr(data));
}

// R's own tryCatch, made once: R_tryCatch builds its handler list anew on
// every call, which costs more than a hand-off of the baton.
struct catcher {
    SEXP function;
    SEXP entry;
};

const catcher& the_catcher()
{
    static const catcher made = [] {
        protect_counter protect;
        ParseStatus status = PARSE_NULL;
        SEXP source = protect.protect(Rf_mkString("function(entry, data) tryCatch(.Call(entry, data), "
                                          "error = function(e) e, interrupt = function(e) e)"));
        SEXP parsed = protect.protect(R_ParseVector(source, 1, &status, R_NilValue));
        SEXP function = Rf_eval(VECTOR_ELT(parsed, 0), R_BaseEnv);
        R_PreserveObject(function);
        SEXP entry = R_MakeExternalPtrFn(reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(body_entry)), Rf_install("native symbol"),
                                         R_NilValue);
        R_PreserveObject(entry);
        return catcher{function, entry};
    }();
    return made;
}

} // namespace

bool run_catching_r_conditions(const std::function<void()>& body) noexcept
{
    catch_state state{&body, {}, false, false};
    const catcher& c = the_catcher();
    {
        protect_counter protect;
        SEXP data = protect.protect(R_MakeExternalPtr(&state, R_NilValue, R_NilValue));
        SEXP call = protect.protect(Rf_lang3(c.function, c.entry, data));
        SEXP caught = Rf_eval(call, R_GlobalEnv);
        if (caught != R_NilValue) on_condition(caught, &state);
    }
    if (!state.failed) return true;
    try {
        if (!state.interrupted) append_pending_error(state.failure.empty() ? "out of memory" : state.failure);
    } catch (...) {
    }
    return false;
}

} // namespace tess::r
