// UTF-16 text straight into R strings, without a UTF-8 string object in
// between: a column of a million texts is converted in place, one element at
// a time, through a per-thread scratch buffer (R_alloc for the rare text that
// does not fit). Nothing here throws or owns anything with a destructor, so
// it may run inside r_safely.
#pragma once

#include "r/r_api.h"

#include <cstddef>

namespace tess::r {

// The CHARSXP (marked UTF-8) of a null-terminated UTF-16 text: NA for a null
// or empty text, "" for text that is not valid UTF-16 (a lone surrogate), as
// make_strings_from_wcstrs gives them.
SEXP utf16_charsxp(const char16_t* text);

// A character vector of n such texts; text(i) gives the i-th.
template <class Text>
SEXP utf16_strings(size_t n, Text text)
{
    SEXP out = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    for (size_t i = 0; i < n; ++i) SET_STRING_ELT(out, static_cast<R_xlen_t>(i), utf16_charsxp(text(i)));
    UNPROTECT(1);
    return out;
}

} // namespace tess::r
