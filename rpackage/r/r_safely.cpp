#include "r/r_safely.h"

#include "r/r_error.h"
#include "r/r_interrupts.h"

#include <cstring>
#include <string>

namespace tess::r::detail {
namespace {

struct catch_state {
    bool failed = false;
};

// The condition's "message" element; R NULL when it has none. Called by R
// after the jump, with nothing of ours left to unwind; allocates nothing.
SEXP message_of(SEXP condition, void* data)
{
    static_cast<catch_state*>(data)->failed = true;
    if (TYPEOF(condition) != VECSXP) return R_NilValue;
    SEXP names = Rf_getAttrib(condition, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP) return R_NilValue;
    for (R_xlen_t i = 0; i < XLENGTH(names) && i < XLENGTH(condition); ++i)
        if (std::strcmp(CHAR(STRING_ELT(names, i)), "message") == 0) return VECTOR_ELT(condition, i);
    return R_NilValue;
}

} // namespace

SEXP run_r_safely(SEXP (*body)(void*), void* data)
{
    catch_state state;
    SEXP result = R_NilValue;
    {
        // The catcher is R code: its evaluator checks for interrupts, and an
        // interrupt is no error it catches.
        const interrupts_held held;
        result = R_tryCatchError(body, data, message_of, &state);
    }
    if (!state.failed) return result;
    // The message is read before anything else allocates.
    const char* text = "R error";
    if (TYPEOF(result) == STRSXP && XLENGTH(result) > 0 && STRING_ELT(result, 0) != NA_STRING)
        text = CHAR(STRING_ELT(result, 0));
    throw r_error(std::string(text));
}

} // namespace tess::r::detail
