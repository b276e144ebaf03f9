#include "dispatch/r_condition_catcher.h"

#include "dispatch/error_reporting.h"
#include "r/r_api.h"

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

SEXP on_condition(SEXP condition, void* data)
{
    auto* state = static_cast<catch_state*>(data);
    state->failed = true;
    if (Rf_inherits(condition, "interrupt")) {
        // R cleared the flag when it raised the interrupt; set again, it is
        // taken by the R thread at its next check.
        R_interrupts_pending = 1;
        state->interrupted = true;
        return R_NilValue;
    }
    state->failure = condition_message(condition);
    if (state->failure.empty()) state->failure = "unknown R error";
    return R_NilValue;
}

SEXP caught_classes()
{
    static SEXP classes = [] {
        SEXP c = Rf_allocVector(STRSXP, 2);
        R_PreserveObject(c);
        SET_STRING_ELT(c, 0, Rf_mkChar("error"));
        SET_STRING_ELT(c, 1, Rf_mkChar("interrupt"));
        return c;
    }();
    return classes;
}

} // namespace

bool run_catching_r_conditions(const std::function<void()>& body) noexcept
{
    catch_state state{&body, {}, false, false};
    R_tryCatch(run_body, &state, caught_classes(), on_condition, &state, nullptr, nullptr);
    if (!state.failed) return true;
    try {
        if (!state.interrupted) append_pending_error(state.failure.empty() ? "out of memory" : state.failure);
    } catch (...) {
    }
    return false;
}

} // namespace tess::r
