#include "r/columns_to_r.h"

#include "r/column_records.h"
#include "r/r_safely.h"
#include "r/utf16_charsxp.h"
#include "r/variant_to_r.h"

#include <algorithm>

namespace tess::r {
namespace {

// Everything below runs inside r_safely: plain R API calls, no objects with
// destructors, nothing that throws.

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
    const size_t n = std::min(values.capropvar.pElems ? values.capropvar.cElems : 0,
                              names.calpstr.pElems ? names.calpstr.cElems : 0);
    for (size_t i = 0; i < n; ++i) {
        const char* name = names.calpstr.pElems[i];
        if (!name || !*name) continue;
        // Symbols are never collected; the value is protected by setAttrib.
        SEXP symbol = Rf_install(name);
        Rf_setAttrib(value, symbol, propvariant_to_r(values.capropvar.pElems[i]));
    }
}

SEXP record_to_r(const column_record& record)
{
    SEXP value = PROTECT(propvariant_to_r(record.data));
    if (value != R_NilValue) {
        if (record.part_names.vt != VT_EMPTY) Rf_setAttrib(value, R_NamesSymbol, propvariant_to_r(record.part_names));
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
