#include "r/columns_to_r.h"

#include "r/column_records.h"
#include "r/r_safely.h"
#include "r/utf16_charsxp.h"

#include <algorithm>
#include <cstring>

namespace tess::r {
namespace {

// Everything below runs inside r_safely: plain R API calls, no objects with
// destructors, nothing that throws.

SEXP utf8_charsxp(const char* text)
{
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
    if (n == 0) return out;
    void* target = type == INTSXP ? static_cast<void*>(INTEGER(out))
                 : type == REALSXP ? static_cast<void*>(REAL(out))
                                   : static_cast<void*>(RAW(out));
    std::memcpy(target, data, n * sizeof(Element));
    return out;
}

SEXP date_class()
{
    SEXP cls = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(cls, 0, Rf_mkChar("POSIXt"));
    SET_STRING_ELT(cls, 1, Rf_mkChar("POSIXct"));
    UNPROTECT(1);
    return cls;
}

// Each attribute value goes on under the name at the same position; a
// missing or empty name is no R name and is left out.
void set_attributes(SEXP value, const PROPVARIANT& values, const PROPVARIANT& names)
{
    if (values.vt != (VT_VECTOR | VT_VARIANT) || names.vt != (VT_VECTOR | VT_LPSTR)) return;
    const size_t n = std::min(count_of(values.capropvar), count_of(names.calpstr));
    for (size_t i = 0; i < n; ++i) {
        const char* name = names.calpstr.pElems[i];
        if (!name || !*name) continue;
        // Symbols are never collected; the value is protected by setAttrib.
        SEXP symbol = Rf_install(name);
        Rf_setAttrib(value, symbol, column_value_to_r(values.capropvar.pElems[i]));
    }
}

SEXP record_to_r(const column_record& record)
{
    SEXP value = PROTECT(column_value_to_r(record.data));
    if (value != R_NilValue) {
        if (record.part_names.vt != VT_EMPTY) Rf_setAttrib(value, R_NamesSymbol, column_value_to_r(record.part_names));
        set_attributes(value, record.attr_values, record.attr_names);
        if (record.kind == column_kind::date) Rf_setAttrib(value, R_ClassSymbol, date_class());
    }
    UNPROTECT(1);
    return value;
}

SEXP named_list(const r_columns& columns)
{
    const size_t n = columns.values.size();
    SEXP list = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
    for (size_t i = 0; i < n; ++i) SET_VECTOR_ELT(list, static_cast<R_xlen_t>(i), columns.values[i]);
    const wide_string* names = columns.names.data();
    Rf_setAttrib(list, R_NamesSymbol, utf16_strings(n, [names](size_t i) { return names[i].c_str(); }));
    UNPROTECT(1);
    return list;
}

} // namespace

SEXP column_value_to_r(const PROPVARIANT& value)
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
        const size_t n = count_of(value.capropvar);
        SEXP out = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
        for (size_t i = 0; i < n; ++i)
            SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), column_value_to_r(value.capropvar.pElems[i]));
        UNPROTECT(1);
        return out;
    }
    default: return R_NilValue;
    }
}

r_columns columns_to_r(std::vector<column_record*>& records, protect_counter& protect)
{
    r_columns columns;
    // Reserved first, so that nothing below can fail between converting a
    // record and keeping its value.
    columns.values.reserve(records.size());
    columns.names.reserve(records.size());
    for (column_record*& entry : records) {
        column_record* record = entry;
        if (!record) continue;
        SEXP value = protect.protect(r_safely([record] { return record_to_r(*record); }));
        columns.values.push_back(value);
        columns.names.push_back(std::move(record->name));
        entry = nullptr;
        free_column_record(record);
    }
    return columns;
}

SEXP columns_to_r_list(std::vector<column_record*>& records)
{
    protect_counter protect;
    const r_columns columns = columns_to_r(records, protect);
    return r_safely([&columns] { return named_list(columns); });
}

} // namespace tess::r
