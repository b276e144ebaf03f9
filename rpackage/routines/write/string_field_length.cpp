#include "routines/write/string_field_length.h"

#include <cstdint>

namespace tess::r {

int string_field_length(SEXP column)
{
    if (!column) return 0;
    SEXP texts = Rf_isFactor(column) ? Rf_getAttrib(column, R_LevelsSymbol) : column;
    R_xlen_t longest = 0;
    if (TYPEOF(texts) == CHARSXP) {
        if (texts != NA_STRING) longest = XLENGTH(texts);
    } else if (TYPEOF(texts) == STRSXP) {
        for (R_xlen_t i = 0, n = XLENGTH(texts); i < n; ++i) {
            SEXP element = STRING_ELT(texts, i);
            if (element != NA_STRING && XLENGTH(element) > longest) longest = XLENGTH(element);
        }
    }
    if (longest < 256) return 0;
    // R strings stay below 2^31 bytes, so the doubling ends at 2^31 at most;
    // a length past the int range is capped there.
    int64_t length = 256;
    while (length < longest) length *= 2;
    return length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

} // namespace tess::r
