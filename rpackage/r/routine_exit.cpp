// The outermost frame of a routine: what the call left for R is raised here,
// where R may jump. Nothing in these frames has a destructor; what must
// survive a jump lives in R's memory or in static storage.
#include "r/held_warnings.h"
#include "r/r_error.h"
#include "r/r_interrupts.h"

#include <string>
#include <vector>

namespace tess::r::detail {
namespace {

// The warnings being raised, out of the held list so that a routine run by a
// warning handler starts with none of them; static, so that a handler's jump
// leaks nothing.
std::vector<std::string>& raising()
{
    static std::vector<std::string> texts;
    return texts;
}

// The error text goes with them: a routine run by a warning handler would
// overwrite the thread's stash.
void remember(const char* error_text, std::vector<std::string>& texts) noexcept
{
    try {
        texts.emplace_back(error_text);
    } catch (...) {
        // No memory for the copy: the error goes without its text.
        texts.emplace_back();
    }
}

// Ctrl-C during the call is R's interrupt, served before the error the call
// may have ended with (a read that the interrupt cancelled): a handler for
// interrupts sees it, and nothing stays pending for the next call. After a
// hand-off R also looks for a break and a time limit here.
void serve_waiting_interrupt()
{
    const bool owed = take_owed_interrupt_check();
    if (owed || interrupt_ready()) R_CheckUserInterrupt();
}

} // namespace

SEXP leave_routine(SEXP result, const char* error_text)
{
    std::vector<std::string>& texts = raising();
    take_held_warnings(texts);
    if (!texts.empty()) {
        const R_xlen_t warnings = static_cast<R_xlen_t>(texts.size());
        if (error_text) remember(error_text, texts);
        PROTECT(result);
        SEXP kept = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(texts.size())));
        for (R_xlen_t i = 0; i < XLENGTH(kept); ++i)
            SET_STRING_ELT(kept, i, Rf_mkCharCE(texts[static_cast<size_t>(i)].c_str(), CE_UTF8));
        texts.clear();
        // Raised here, R names the call that called the routine.
        for (R_xlen_t i = 0; i < warnings; ++i) Rf_warning("%s", CHAR(STRING_ELT(kept, i)));
        serve_waiting_interrupt();
        if (error_text) Rf_error("%s", CHAR(STRING_ELT(kept, warnings)));
        UNPROTECT(2);
        return result;
    }
    serve_waiting_interrupt();
    if (error_text) Rf_error("%s", error_text);
    return result;
}

} // namespace tess::r::detail
