/*
 * Turns host values (VARIANT, SAFEARRAY, PROPVARIANT) into freshly allocated, unprotected R
 * values, giving R NULL for a type with no R form. safearray_to_r gates on
 * variant_type_to_sexptype, holds an array_lock while it reads pvData, and fills one R vector per
 * element type. VARIANT elements go to variant_elements, which builds either a named vector from a
 * names-and-values pair or a list through variant_to_r, so nested arrays recurse. propvariant_to_r
 * serves column-record buffers with plain R calls only: counted vectors are copied byte for byte
 * and texts go straight into R strings.
 */
#include "r/variant_to_r.h"

#include "r/r_makers.h"
#include "r/r_protect.h"
#include "r/utf16_charsxp.h"

#include "winc/system.h"

#include <cstring>

namespace tess::r {
namespace {

// Keeps an array locked while it is read; the destructor unlocks, also when
// an exception passes.
class array_lock {
public:
    // A failed lock leaves array_ null, so the destructor unlocks only what was locked and
    // locked() reports the failure.
    explicit array_lock(SAFEARRAY* array) : array_(SUCCEEDED(SafeArrayLock(array)) ? array : nullptr) {}
    array_lock(const array_lock&) = delete;
    array_lock& operator=(const array_lock&) = delete;
    ~array_lock()
    {
        if (array_) SafeArrayUnlock(array_);
    }
    bool locked() const { return array_ != nullptr; }

private:
    SAFEARRAY* array_;
};

// The element count of the first declared dimension; 0 for an absent array.
R_xlen_t element_count(SAFEARRAY* array)
{
    if (!array) return 0;
    LONG lower = 0, upper = -1;
    // Only dimension 1 is read. The count is computed in long long so upper - lower + 1 cannot
    // overflow LONG; bounds 0..4 give 5, bounds 1..0 give 0, and a negative count is clamped to 0.
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return 0;
    const long long n = static_cast<long long>(upper) - lower + 1;
    return n > 0 ? static_cast<R_xlen_t>(n) : 0;
}

VARTYPE element_type(SAFEARRAY* array)
{
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt))) return VT_EMPTY;
    // The mask keeps the base element type, dropping flag bits such as VT_ARRAY or VT_BYREF.
    return static_cast<VARTYPE>(vt & VT_TYPEMASK);
}

// The array an array-typed value carries (through one reference for VT_BYREF).
SAFEARRAY* array_of(const VARIANT& v)
{
    // A by-reference value with a null reference gives no array.
    if (v.vt & VT_BYREF) return v.pparray ? *v.pparray : nullptr;
    return v.parray;
}

template <class Element, class Convert>
SEXP integer_elements(const void* data, R_xlen_t n, Convert convert)
{
    SEXP out = Rf_allocVector(INTSXP, n);
    const Element* in = static_cast<const Element*>(data);
    int* values = INTEGER(out);
    for (R_xlen_t i = 0; i < n; ++i) values[i] = convert(in[i]);
    return out;
}

template <class Element>
SEXP real_elements(const void* data, R_xlen_t n)
{
    SEXP out = Rf_allocVector(REALSXP, n);
    const Element* in = static_cast<const Element*>(data);
    double* values = REAL(out);
    for (R_xlen_t i = 0; i < n; ++i) values[i] = static_cast<double>(in[i]);
    return out;
}

// A two-element VARIANT array of a names array (BSTR) and an equally long
// values array is a named_list, or a named atomic vector.
bool is_named_form(const VARIANT* elements, R_xlen_t n)
{
    if (n != 2) return false;
    const VARIANT& names = elements[0];
    const VARIANT& values = elements[1];
    // names must be a BSTR array held by value, while values may be any array, also by reference;
    // names of 3 texts and a VT_R8 array of 3 give the named form, names of 2 and values of 3 a
    // plain list.
    if (names.vt != (VT_ARRAY | VT_BSTR) || !(values.vt & VT_ARRAY)) return false;
    return element_count(array_of(names)) == element_count(array_of(values));
}

SEXP variant_elements(const VARIANT* elements, R_xlen_t n)
{
    protect_counter protect;
    if (is_named_form(elements, n)) {
        SEXP values = protect.protect(safearray_to_r(array_of(elements[1])));
        // When the values array has no R form, the names are not converted and NULL is returned.
        if (values != R_NilValue) {
            SEXP names = protect.protect(safearray_to_r(array_of(elements[0])));
            Rf_setAttrib(values, R_NamesSymbol, names);
        }
        return values;
    }
    SEXP out = protect.protect(Rf_allocVector(VECSXP, n));
    // Each element converts on its own, so an element of unsupported type becomes NULL in the list
    // and nested arrays recurse.
    for (R_xlen_t i = 0; i < n; ++i) SET_VECTOR_ELT(out, i, variant_to_r(elements[i]));
    return out;
}

// The forms of column-record buffers below run inside r_safely: plain R API
// calls, no objects with destructors, nothing that throws.

SEXP utf8_charsxp(const char* text)
{
    // A null or empty text gives NA, the same as utf16_charsxp.
    if (!text || !*text) return NA_STRING;
    return Rf_mkCharLenCE(text, static_cast<int>(std::strlen(text)), CE_UTF8);
}

SEXP cstr_strings(const char* const* texts, size_t n)
{
    SEXP out = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    for (size_t i = 0; i < n; ++i) SET_STRING_ELT(out, static_cast<R_xlen_t>(i), utf8_charsxp(texts[i]));
    UNPROTECT(1);
    return out;
}

SEXP wide_strings(const char16_t* const* texts, size_t n)
{
    return utf16_strings(n, [texts](size_t i) { return texts[i]; });
}

// A counted vector's element count, 0 when its buffer is absent.
template <class Counted>
size_t count_of(const Counted& counted)
{
    return counted.pElems ? counted.cElems : 0;
}

template <class Element>
SEXP copied(SEXPTYPE type, const Element* data, size_t n)
{
    SEXP out = Rf_allocVector(type, static_cast<R_xlen_t>(n));
    // The early return keeps memcpy off a null buffer, since count_of gives 0 when pElems is
    // absent.
    if (n == 0) return out;
    void* target = type == INTSXP ? static_cast<void*>(INTEGER(out))
                 : type == REALSXP ? static_cast<void*>(REAL(out))
                                   : static_cast<void*>(RAW(out));
    // The byte copy needs Element to have the width of R's element: a 4-byte LONG for INTSXP,
    // DOUBLE for REALSXP, one byte for RAWSXP.
    std::memcpy(target, data, n * sizeof(Element));
    return out;
}

} // namespace

SEXPTYPE variant_type_to_sexptype(VARTYPE element_type)
{
    switch (element_type) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4: return INTSXP;
    case VT_R4:
    case VT_R8: return REALSXP;
    case VT_BSTR: return STRSXP;
    case VT_BOOL: return LGLSXP;
    case VT_VARIANT: return VECSXP;
    default: return NILSXP;
    }
}

SEXP safearray_to_r(SAFEARRAY* array)
{
    if (!array) return R_NilValue;
    const VARTYPE vt = element_type(array);
    // The type is checked before locking, so an unsupported array is never locked; VT_DATE, for
    // instance, gives NULL.
    if (variant_type_to_sexptype(vt) == NILSXP) return R_NilValue;
    const R_xlen_t n = element_count(array);
    array_lock lock(array);
    if (!lock.locked()) return R_NilValue;
    const void* data = array->pvData;
    // An empty array may have no data and still gives a vector of length 0; missing data for a
    // nonempty array gives NULL.
    if (n > 0 && !data) return R_NilValue;

    switch (vt) {
    case VT_I2: return integer_elements<SHORT>(data, n, [](SHORT v) { return int(v); });
    case VT_UI2: return integer_elements<USHORT>(data, n, [](USHORT v) { return int(v); });
    case VT_I4:
    case VT_UI4: return integer_elements<LONG>(data, n, [](LONG v) { return int(v); });
    // Bytes are read unsigned, also for VT_I1.
    case VT_I1:
    case VT_UI1: return integer_elements<BYTE>(data, n, [](BYTE v) { return int(v); });
    case VT_R4: return real_elements<FLOAT>(data, n);
    case VT_R8: return real_elements<DOUBLE>(data, n);
    case VT_BSTR: return make_strings_from_wcstrs(static_cast<const BSTR*>(data), static_cast<size_t>(n));
    case VT_BOOL: {
        SEXP out = Rf_allocVector(LGLSXP, n);
        const VARIANT_BOOL* in = static_cast<const VARIANT_BOOL*>(data);
        // VARIANT_TRUE is -1, so any nonzero value is taken as TRUE.
        for (R_xlen_t i = 0; i < n; ++i) LOGICAL(out)[i] = in[i] != 0;
        return out;
    }
    case VT_VARIANT: return variant_elements(static_cast<const VARIANT*>(data), n);
    default: return R_NilValue;
    }
}

SEXP variant_to_r(const VARIANT& value)
{
    // The array flag is tested first, so an array of any element type goes through safearray_to_r,
    // by value or by reference.
    if (value.vt & VT_ARRAY) return safearray_to_r(array_of(value));
    switch (value.vt) {
    case VT_I2: return Rf_ScalarInteger(value.iVal);
    case VT_UI2: return Rf_ScalarInteger(value.uiVal);
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return Rf_ScalarInteger(value.lVal);
    case VT_I1:
    case VT_UI1: return Rf_ScalarInteger(value.bVal);
    case VT_R4: return Rf_ScalarReal(value.fltVal);
    case VT_R8: return Rf_ScalarReal(value.dblVal);
    case VT_BSTR: return make_strings_from_wcstrs(&value.bstrVal, 1);
    case VT_BOOL: return Rf_ScalarLogical(value.boolVal != 0);
    case VT_UNKNOWN: OutputDebugStringW(u"***** skip VARIANT(VT_UNKNOWN)"); return R_NilValue;
    case VT_SAFEARRAY: return safearray_to_r(value.parray);
    default: return R_NilValue;
    }
}

SEXP propvariant_to_r(const PROPVARIANT& value)
{
    switch (value.vt) {
    case VT_I4: return Rf_ScalarInteger(value.lVal);
    case VT_R8: return Rf_ScalarReal(value.dblVal);
    case VT_BSTR: return wide_strings(&value.bstrVal, 1);
    case VT_LPWSTR: return wide_strings(&value.pwszVal, 1);
    case VT_LPSTR: return cstr_strings(&value.pszVal, 1);
    case VT_VECTOR | VT_I4: return copied(INTSXP, value.cal.pElems, count_of(value.cal));
    case VT_VECTOR | VT_R8: return copied(REALSXP, value.cadbl.pElems, count_of(value.cadbl));
    case VT_VECTOR | VT_BSTR: return wide_strings(value.cabstr.pElems, count_of(value.cabstr));
    case VT_VECTOR | VT_LPWSTR: return wide_strings(value.calpwstr.pElems, count_of(value.calpwstr));
    case VT_VECTOR | VT_LPSTR: return cstr_strings(value.calpstr.pElems, count_of(value.calpstr));
    case VT_VECTOR | VT_UI1: return copied(RAWSXP, value.caub.pElems, count_of(value.caub));
    case VT_VECTOR | VT_VARIANT: {
        // Each element converts through this function again, so nested PROPVARIANT vectors become
        // nested lists; out stays protected across those allocations.
        const size_t n = count_of(value.capropvar);
        SEXP out = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
        for (size_t i = 0; i < n; ++i)
            SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), propvariant_to_r(value.capropvar.pElems[i]));
        UNPROTECT(1);
        return out;
    }
    default: return R_NilValue;
    }
}

} // namespace tess::r
