// tess_fromWkt2P4 and tess_fromP42Wkt: spatial-reference text conversions.
// A conversion that fails is a character NA, never an error; a text that
// cannot be read (NA above all, which would convert as the name "NA") is an
// input error with that same result.
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "r/r_readers.h"
#include "r/r_safely.h"
#include "r/text_input.h"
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

// The conversion of x's text; NA for an empty text.
template <class Convert>
SEXP converted_text(SEXP x, Convert convert)
{
    std::string text;
    try {
        text = trimmed_text(x);
    } catch (const text_input_error& e) {
        return report_error(e.within(argument_context("x")).what(), text_result({}));
    }
    return text_result(text.empty() ? std::string() : convert(text));
}

} // namespace

SEXP routines::tess_fromWkt2P4(SEXP x)
{
    if (!host) return text_result({});
    int wkid = 0;
    if (read_wkid(x, wkid)) return text_result(host->proj4_from_wkid(wkid));
    return converted_text(x, [](const std::string& wkt) { return host->proj4_from_wkt(wkt); });
}

SEXP routines::tess_fromP42Wkt(SEXP x)
{
    if (!host) return text_result({});
    return converted_text(x, [](const std::string& proj4) { return host->wkt_from_proj4(proj4); });
}

} // namespace tess::r
