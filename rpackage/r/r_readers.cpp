/*
 * Reads R values into C++ outputs after testing the SEXP's type and length. Scalar readers take
 * the first element; vector readers copy every element, building the full result before assigning
 * out, so an exception leaves out as it was; text elements go through checked_element_utf8 or
 * checked_element_wide.
 */
#include "r/r_readers.h"

#include "r/sr_argument.h"
#include "r/text_input.h"

#include <cmath>
#include <limits>

namespace tess::r {

bool read_utf8_string(SEXP x, std::string& out)
{
    if (!x) return false;
    if (TYPEOF(x) == CHARSXP) {
        out = checked_element_utf8(x, {}, true);
        return true;
    }
    // Elements after the first are ignored: c("a", "b") reads "a".
    if (TYPEOF(x) == STRSXP && XLENGTH(x) > 0) {
        out = checked_element_utf8(STRING_ELT(x, 0));
        return true;
    }
    return false;
}

bool read_wide_string(SEXP x, wide_string& out)
{
    if (!x) return false;
    if (TYPEOF(x) == CHARSXP) {
        out = checked_element_wide(x, {}, true);
        return true;
    }
    if (TYPEOF(x) == STRSXP && XLENGTH(x) > 0) {
        out = checked_element_wide(STRING_ELT(x, 0));
        return true;
    }
    return false;
}

bool read_wide_argument(SEXP x, const char* name, wide_string& out)
{
    return reading_within(argument_context(name), [&] { return read_wide_string(x, out); });
}

bool read_int(SEXP x, int& out)
{
    if (!x) return false;
    if (TYPEOF(x) == INTSXP && XLENGTH(x) > 0) {
        out = INTEGER(x)[0];
        return true;
    }
    if (TYPEOF(x) == REALSXP && XLENGTH(x) > 0) {
        const double v = REAL(x)[0];
        // NaN fails every comparison, so it is refused here too.
        if (!(v == std::trunc(v)) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        // The cast is exact here: 3.0 gives 3, while 2.5 and 3e9 were refused above.
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

bool read_double(SEXP x, double& out)
{
    // A double vector is taken directly, so 2.5 or NaN read here though read_int refuses them;
    // only other types go through read_int, where 7L gives 7.0.
    if (x && TYPEOF(x) == REALSXP && XLENGTH(x) > 0) {
        out = REAL(x)[0];
        return true;
    }
    int i = 0;
    if (!read_int(x, i)) return false;
    out = i;
    return true;
}

bool read_bool(SEXP x, bool& out)
{
    if (!x || TYPEOF(x) != LGLSXP || XLENGTH(x) < 1) return false;
    out = LOGICAL(x)[0] != 0;
    return true;
}

bool read_strings(SEXP x, std::vector<std::string>& out)
{
    if (!x || TYPEOF(x) != STRSXP) return false;
    const R_xlen_t n = XLENGTH(x);
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) texts.push_back(checked_element_utf8(STRING_ELT(x, i), element_context(i)));
    // out is replaced only after every element is read, so a throw leaves it unchanged.
    out = std::move(texts);
    return true;
}

bool read_wide_strings(SEXP x, std::vector<wide_string>& out, bool skip_na)
{
    if (!x || TYPEOF(x) != STRSXP) return false;
    const R_xlen_t n = XLENGTH(x);
    std::vector<wide_string> texts(static_cast<size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
        SEXP element = STRING_ELT(x, i);
        // A skipped NA keeps its default empty text, so positions still match the R vector.
        if (skip_na && element == NA_STRING) continue;
        texts[static_cast<size_t>(i)] = checked_element_wide(element, element_context(i));
    }
    out = std::move(texts);
    return true;
}

bool read_raw_vector(SEXP x, std::vector<uint8_t>& out)
{
    if (!x || TYPEOF(x) != RAWSXP) return false;
    const Rbyte* data = RAW(x);
    // Rbyte is unsigned char, so the bytes copy into uint8_t unchanged; an empty vector empties
    // out.
    out.assign(data, data + XLENGTH(x));
    return true;
}

bool read_int_vector(SEXP x, std::vector<int>& out)
{
    if (!x || TYPEOF(x) != INTSXP) return false;
    const int* data = INTEGER(x);
    out.assign(data, data + XLENGTH(x));
    return true;
}

bool read_real_vector(SEXP x, std::vector<double>& out)
{
    if (!x || TYPEOF(x) != REALSXP) return false;
    const double* data = REAL(x);
    out.assign(data, data + XLENGTH(x));
    return true;
}

bool read_sr_spec(SEXP x, sr_spec& out)
{
    if (!x) return false;
    // Any non-null value, whatever its type, is handed to parse_sr_argument.
    out = parse_sr_argument(x);
    return true;
}

R_xlen_t safe_length(SEXP x)
{
    // Rf_xlength is never reached with a null pointer.
    if (!x || x == R_NilValue) return 0;
    return Rf_xlength(x);
}

} // namespace tess::r
