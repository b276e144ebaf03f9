/*
 * Builds a table's field list as a named list that maps each field name to its type name. Both
 * sides are collected as CComBSTRs in table order and then moved into two BSTR SAFEARRAYs. Each
 * string's ownership passes to its array, and the two arrays are packed together.
 */
#include "datasets/dataset_description.h"

#include "datasets/field_type_names.h"
#include "lists/named_list.h"
#include "lists/variant_results.h"

#include "stelmar/fields.h"
#include "stelmar/table.h"

#include <vector>

namespace tess {
namespace {

// Copies by length, so embedded nulls survive. A failed allocation throws E_OUTOFMEMORY instead of
// returning a null BSTR.
CComBSTR copy_text(const wide_string& text)
{
    CComBSTR copy;
    copy.Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (!copy) AtlThrow(E_OUTOFMEMORY);
    return copy;
}

// Both arrays hold BSTRs; with no entries neither is made.
CComSafeArray<BSTR> bstr_array(std::vector<CComBSTR>& texts)
{
    CComSafeArray<BSTR> array;
    if (texts.empty()) return array;
    array = CComSafeArray<BSTR>(static_cast<ULONG>(texts.size()));
    // Detach moves each string into the array and leaves the vector entry null, so no string is
    // freed twice.
    for (size_t i = 0; i < texts.size(); ++i) array.GetAt(static_cast<LONG>(i)) = texts[i].Detach();
    return array;
}

} // namespace

VARIANT describe_fields(stelmar::table* table, bool skip_raster)
{
    if (!table) return null_variant();
    CComPtr<stelmar::fields> fields;
    table->get_fields(&fields);
    if (!fields) return null_variant();

    std::vector<CComBSTR> names;
    std::vector<CComBSTR> type_names;
    LONG count = 0;
    // count stays 0 if the getter fails, which gives an empty list.
    fields->get_field_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::field> field;
        fields->get_field(i, &field);
        if (!field) continue; // a hole in the collection describes nothing
        CComBSTR name;
        const wide_string type_name = field_type_name(field, &name);
        // A skipped raster field goes into neither vector, so names and types stay the same length
        // and in step.
        if (skip_raster && type_name == field_type_names[stelmar::field_type::raster]) continue;
        names.push_back(std::move(name));
        type_names.push_back(copy_text(type_name));
    }
    CComSafeArray<BSTR> name_array = bstr_array(names);
    CComSafeArray<BSTR> type_array = bstr_array(type_names);
    // When no field is kept, both arrays are null.
    SAFEARRAY* values = type_array.Detach();
    return pack_named_list(name_array.Detach(), values);
}

} // namespace tess
