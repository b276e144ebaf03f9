#include "in_process/top_level_interrupts.h"

#include "r/r_api.h"

#include <R_ext/Parse.h>

namespace tess::r {
namespace {

// Touched only by the thread that holds the baton.
bool seen = false;

SEXP note_interrupt()
{
    seen = true;
    return R_NilValue;
}

} // namespace

void watch_top_level_interrupts()
{
    static bool watching = false;
    if (watching) return;
    watching = true;
    // Global handlers come after every handler of the evaluation: called,
    // this one means the interrupt goes on to the top level. R keeps them in
    // its top-level context, so this runs in R's own, not in one of R's
    // guarded evaluations (which would drop them); nothing here has a
    // destructor, should R jump to its top level.
    ParseStatus status = PARSE_NULL;
    SEXP source = PROTECT(Rf_mkString("function(entry) globalCallingHandlers(interrupt = function(c) .Call(entry))"));
    SEXP parsed = PROTECT(R_ParseVector(source, 1, &status, R_NilValue));
    if (status == PARSE_OK) {
        SEXP install = PROTECT(Rf_eval(VECTOR_ELT(parsed, 0), R_BaseEnv));
        SEXP entry = PROTECT(R_MakeExternalPtrFn(reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(note_interrupt)),
                                                 Rf_install("native symbol"), R_NilValue));
        SEXP call = PROTECT(Rf_lang2(install, entry));
        Rf_eval(call, R_GlobalEnv);
        UNPROTECT(3);
    }
    UNPROTECT(2);
}

void forget_top_level_interrupt() noexcept { seen = false; }

bool top_level_interrupt_seen() noexcept { return seen; }

} // namespace tess::r
