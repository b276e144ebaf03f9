#include "r/r_to_variant.h"

#include "r/r_text.h"
#include "r/text_input.h"

#include <memory>
#include <new>

namespace tess::r {
namespace {

struct array_destroyer {
    void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using owned_array = std::unique_ptr<SAFEARRAY, array_destroyer>;

owned_array new_vector(VARTYPE vt, ULONG n)
{
    owned_array array(SafeArrayCreateVector(vt, 0, n));
    if (!array) throw std::bad_alloc();
    return array;
}

// The array's data while it is filled; released when done, so that the
// receiver can free the value with VariantClear.
template <class Element>
class array_access {
public:
    explicit array_access(SAFEARRAY* array) : array_(array)
    {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) throw std::bad_alloc();
        data_ = static_cast<Element*>(data);
    }
    array_access(const array_access&) = delete;
    array_access& operator=(const array_access&) = delete;
    ~array_access() { SafeArrayUnaccessData(array_); }
    Element& operator[](size_t i) { return data_[i]; }

private:
    SAFEARRAY* array_;
    Element* data_ = nullptr;
};

BSTR new_bstr(const wide_string& text)
{
    BSTR b = SysAllocString(text.c_str());
    if (!b) throw std::bad_alloc();
    return b;
}

// A named_list: element 0 the names, element 1 the values, each converted
// without lists.
void list_to_named_list(SEXP x, VARIANT& out)
{
    const ULONG n = static_cast<ULONG>(XLENGTH(x));
    owned_array names = new_vector(VT_BSTR, n);
    owned_array values = new_vector(VT_VARIANT, n);
    SEXP r_names = Rf_getAttrib(x, R_NamesSymbol);
    const bool has_names = TYPEOF(r_names) == STRSXP && XLENGTH(r_names) == XLENGTH(x);
    {
        array_access<BSTR> name_data(names.get());
        array_access<VARIANT> value_data(values.get());
        for (ULONG i = 0; i < n; ++i) {
            // An NA name is no name; one that cannot be read is refused, as
            // R's translation would raise an R error or escape its bytes.
            SEXP name = has_names ? STRING_ELT(r_names, i) : NA_STRING;
            if (name != NA_STRING) name_data[i] = new_bstr(checked_element_wide(name, "names, " + element_context(i)));
            r_value_to_variant(VECTOR_ELT(x, i), value_data[i], false);
        }
    }
    owned_array outer = new_vector(VT_VARIANT, 2);
    {
        array_access<VARIANT> pair(outer.get());
        pair[0].vt = VT_ARRAY | VT_BSTR;
        pair[0].parray = names.release();
        pair[1].vt = VT_ARRAY | VT_VARIANT;
        pair[1].parray = values.release();
    }
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = outer.release();
}

} // namespace

bool r_value_to_variant(SEXP x, VARIANT& out, bool allow_list)
{
    out.vt = VT_EMPTY;
    if (!x || x == R_NilValue || Rf_xlength(x) == 0) {
        out.vt = VT_NULL;
        return true;
    }
    switch (TYPEOF(x)) {
    case STRSXP:
    case CHARSXP: {
        // The bytes as UTF-8, untranslated; NA reads "NA".
        const wide_string text = utf8_to_wide(CHAR(Rf_asChar(x)));
        out.bstrVal = new_bstr(text);
        out.vt = VT_BSTR;
        return true;
    }
    case LGLSXP:
        out.boolVal = LOGICAL(x)[0] == 0 ? VARIANT_FALSE : VARIANT_TRUE;
        out.vt = VT_BOOL;
        return true;
    case INTSXP:
        out.lVal = INTEGER(x)[0];
        out.vt = VT_I4;
        return true;
    case REALSXP:
        out.dblVal = REAL(x)[0];
        out.vt = VT_R8;
        return true;
    case VECSXP:
        if (!allow_list) return false;
        list_to_named_list(x, out);
        return true;
    default: return false;
    }
}

bool r_scalar_to_variant(SEXP x, VARIANT& out) { return r_value_to_variant(x, out, false); }

} // namespace tess::r
