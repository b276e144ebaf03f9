// tess_fromWkt2P4 and tess_fromP42Wkt: spatial-reference text conversions.
// A conversion that fails is a character NA, never an error.
#include "entry/library_state.h"
#include "r/r_readers.h"
#include "r/r_safely.h"
#include "entry/routines.h"

#include <string>

namespace tess::r {
namespace {

// The first element of a character vector (in UTF-8) or a single string's
// bytes, without trailing blanks (0x20 only); empty for anything else.
std::string trimmed_text(SEXP x)
{
    std::string text;
    read_utf8_string(x, text);
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// character(1) marked UTF-8, NA when empty.
SEXP text_result(const std::string& text)
{
    return r_safely([&text] {
        SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
        if (!text.empty())
            SET_STRING_ELT(out, 0, Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8));
        else
            SET_STRING_ELT(out, 0, NA_STRING);
        UNPROTECT(1);
        return out;
    });
}

// An integer vector, or a double vector whose first element is an integer
// within 32 bits, names a WKID.
bool read_wkid(SEXP x, int& wkid)
{
    return (TYPEOF(x) == INTSXP || TYPEOF(x) == REALSXP) && read_int(x, wkid);
}

} // namespace

SEXP routines::tess_fromWkt2P4(SEXP x)
{
    if (!host) return text_result({});
    int wkid = 0;
    if (read_wkid(x, wkid)) return text_result(host->proj4_from_wkid(wkid));
    const std::string wkt = trimmed_text(x);
    return text_result(wkt.empty() ? std::string() : host->proj4_from_wkt(wkt));
}

SEXP routines::tess_fromP42Wkt(SEXP x)
{
    if (!host) return text_result({});
    const std::string proj4 = trimmed_text(x);
    return text_result(proj4.empty() ? std::string() : host->wkt_from_proj4(proj4));
}

} // namespace tess::r
