#include "r/variant_to_r.h"

#include "r/r_makers.h"
#include "r/r_protect.h"

#include "winc/system.h"

#include <cstring>

namespace tess::r {
namespace {

// Keeps an array locked while it is read; the destructor unlocks, also when
// an exception passes.
class array_lock {
public:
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
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return 0;
    const long long n = static_cast<long long>(upper) - lower + 1;
    return n > 0 ? static_cast<R_xlen_t>(n) : 0;
}

VARTYPE element_type(SAFEARRAY* array)
{
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt))) return VT_EMPTY;
    return static_cast<VARTYPE>(vt & VT_TYPEMASK);
}

// The array an array-typed value carries (through one reference for VT_BYREF).
SAFEARRAY* array_of(const VARIANT& v)
{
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
    if (names.vt != (VT_ARRAY | VT_BSTR) || !(values.vt & VT_ARRAY)) return false;
    return element_count(array_of(names)) == element_count(array_of(values));
}

SEXP variant_elements(const VARIANT* elements, R_xlen_t n)
{
    protect_counter protect;
    if (is_named_form(elements, n)) {
        SEXP values = protect.protect(safearray_to_r(array_of(elements[1])));
        if (values != R_NilValue) {
            SEXP names = protect.protect(safearray_to_r(array_of(elements[0])));
            Rf_setAttrib(values, R_NamesSymbol, names);
        }
        return values;
    }
    SEXP out = protect.protect(Rf_allocVector(VECSXP, n));
    for (R_xlen_t i = 0; i < n; ++i) SET_VECTOR_ELT(out, i, variant_to_r(elements[i]));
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
    if (variant_type_to_sexptype(vt) == NILSXP) return R_NilValue;
    const R_xlen_t n = element_count(array);
    array_lock lock(array);
    if (!lock.locked()) return R_NilValue;
    const void* data = array->pvData;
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
        for (R_xlen_t i = 0; i < n; ++i) LOGICAL(out)[i] = in[i] != 0;
        return out;
    }
    case VT_VARIANT: return variant_elements(static_cast<const VARIANT*>(data), n);
    default: return R_NilValue;
    }
}

SEXP variant_to_r(const VARIANT& value)
{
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
    case VT_BSTR: return make_strings_from_wcstrs(&value.bstrVal, 1);
    case VT_LPWSTR: return make_strings_from_wcstrs(&value.pwszVal, 1);
    case VT_LPSTR: return make_string_from_cstr(value.pszVal);
    case VT_VECTOR | VT_I4:
        return make_ints(reinterpret_cast<const int*>(value.cal.pElems), value.cal.pElems ? value.cal.cElems : 0);
    case VT_VECTOR | VT_R8: return make_reals(value.cadbl.pElems, value.cadbl.pElems ? value.cadbl.cElems : 0);
    case VT_VECTOR | VT_BSTR:
        return make_strings_from_wcstrs(value.cabstr.pElems, value.cabstr.pElems ? value.cabstr.cElems : 0);
    case VT_VECTOR | VT_LPWSTR:
        return make_strings_from_wcstrs(value.calpwstr.pElems, value.calpwstr.pElems ? value.calpwstr.cElems : 0);
    case VT_VECTOR | VT_LPSTR:
        return make_strings_from_cstrs(value.calpstr.pElems, value.calpstr.pElems ? value.calpstr.cElems : 0);
    case VT_VECTOR | VT_UI1: {
        const size_t n = value.caub.pElems ? value.caub.cElems : 0;
        SEXP out = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(n));
        if (n) std::memcpy(RAW(out), value.caub.pElems, n);
        return out;
    }
    case VT_VECTOR | VT_VARIANT: {
        const size_t n = value.capropvar.pElems ? value.capropvar.cElems : 0;
        protect_counter protect;
        SEXP out = protect.protect(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
        for (size_t i = 0; i < n; ++i)
            SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), propvariant_to_r(value.capropvar.pElems[i]));
        return out;
    }
    default: return R_NilValue;
    }
}

} // namespace tess::r
