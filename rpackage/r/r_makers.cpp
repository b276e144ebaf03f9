/*
 * Builds R vectors from C++ data. Character vectors go through make_character, which allocates the
 * STRSXP, protects it while each element's CHARSXP is made, and unprotects on return; numeric
 * vectors are allocated and filled by memcpy, and make_list sets its elements in order.
 */
#include "r/r_makers.h"

#include "r/r_protect.h"
#include "r/r_text.h"

#include <cstring>

namespace tess::r {
namespace {

// R refuses text with a zero byte inside; such text ends at its first zero.
SEXP utf8_element(const char* text, size_t n)
{
    // The length is the bytes before the first zero, at most n: the bytes a, b, zero, c with n of
    // 4 give a two-byte text. It is cast to int, the length type Rf_mkCharLenCE takes.
    return Rf_mkCharLenCE(text, static_cast<int>(strnlen(text, n)), CE_UTF8);
}

// Fills a new character vector from n texts, each given by element(i) as a
// CHARSXP maker (returning NA_STRING where the text is missing).
template <class Element>
SEXP make_character(size_t n, Element element)
{
    protect_counter protect;
    // out stays protected because each element(i) allocates a CHARSXP, and that allocation can
    // trigger a collection.
    SEXP out = protect.protect(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    for (size_t i = 0; i < n; ++i) SET_STRING_ELT(out, static_cast<R_xlen_t>(i), element(i));
    return out;
}

} // namespace

SEXP make_strings(const std::string* texts, size_t n)
{
    return make_character(n, [texts](size_t i) {
        const std::string& t = texts[i];
        return t.empty() ? NA_STRING : utf8_element(t.data(), t.size());
    });
}

SEXP make_strings(const std::vector<std::string>& texts) { return make_strings(texts.data(), texts.size()); }

SEXP make_strings_from_wide(const wide_string* texts, size_t n)
{
    return make_character(n, [texts](size_t i) {
        if (texts[i].empty()) return NA_STRING;
        // Emptiness is tested on the input, so a text that fails to convert reaches utf8_element
        // as an empty UTF-8 string.
        const std::string utf8 = wide_to_utf8(texts[i]);
        return utf8_element(utf8.data(), utf8.size());
    });
}

SEXP make_strings_from_wide(const std::vector<wide_string>& texts)
{
    return make_strings_from_wide(texts.data(), texts.size());
}

SEXP make_strings_from_cstrs(const char* const* texts, size_t n)
{
    return make_character(n, [texts](size_t i) {
        const char* t = texts[i];
        return (!t || !*t) ? NA_STRING : utf8_element(t, std::strlen(t));
    });
}

SEXP make_string_from_cstr(const char* text) { return make_strings_from_cstrs(&text, 1); }

SEXP make_strings_from_wcstrs(const char16_t* const* texts, size_t n)
{
    return make_character(n, [texts](size_t i) {
        const char16_t* t = texts[i];
        if (!t || !*t) return NA_STRING;
        const std::string utf8 = wide_to_utf8(t);
        return utf8_element(utf8.data(), utf8.size());
    });
}

SEXP make_string_scalar(const std::string& text) { return make_strings(&text, 1); }

SEXP make_reals(const double* values, size_t n)
{
    SEXP out = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(n));
    // The copy is skipped for n zero, so values may then be null.
    if (n) std::memcpy(REAL(out), values, n * sizeof(double));
    return out;
}

SEXP make_real(double value) { return make_reals(&value, 1); }

SEXP make_ints(const int* values, size_t n)
{
    SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(n));
    if (n) std::memcpy(INTEGER(out), values, n * sizeof(int));
    return out;
}

SEXP make_int(int value) { return make_ints(&value, 1); }

SEXP make_list(const std::vector<SEXP>& elements)
{
    // The SEXPs in elements are not reachable by R from a std::vector, so the caller keeps them
    // protected across this allocation.
    SEXP out = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), elements[i]);
    return out;
}

} // namespace tess::r
