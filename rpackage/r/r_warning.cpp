#include "r/r_warning.h"

#include "r/held_warnings.h"
#include "r/r_api.h"
#include "r/r_error.h"

namespace tess::r {
namespace {

// getOption("warn") as R reads it, without R's coercion, which may warn.
int warn_level()
{
    SEXP option = Rf_GetOption1(Rf_install("warn"));
    if (TYPEOF(option) == INTSXP && XLENGTH(option) > 0 && INTEGER(option)[0] != NA_INTEGER)
        return INTEGER(option)[0];
    if (TYPEOF(option) == REALSXP && XLENGTH(option) > 0 && REAL(option)[0] == REAL(option)[0])
        return static_cast<int>(REAL(option)[0]);
    return 0;
}

} // namespace

void raise_r_warning(const std::string& text)
{
    // Where R makes every warning an error, the routine ends at the warning,
    // as R code would, with R's text for it.
    if (warn_level() >= 2) throw r_error("(converted from warning) " + text);
    hold_warning(text);
}

} // namespace tess::r
