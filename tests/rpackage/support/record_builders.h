// Column records as the host-access library hands them over.
#pragma once

#include "column_record.h"
#include "value_builders.h"

namespace tess::r::testing {

// Fills a heap column_record made with new and hands out the raw pointer. The PROPVARIANTs are
// copied bitwise, so their buffers go with the record and must not be cleared separately.
// Defaulted ones are zeroed, which is VT_EMPTY.
inline column_record* make_record(const char16_t* name, int32_t kind, PROPVARIANT data,
                                  PROPVARIANT part_names = {}, PROPVARIANT attr_values = {},
                                  PROPVARIANT attr_names = {})
{
    auto* record = new column_record;
    record->name = name;
    record->kind = kind;
    record->data = data;
    record->part_names = part_names;
    record->attr_values = attr_values;
    record->attr_names = attr_names;
    return record;
}

inline PROPVARIANT pv_i4(LONG value)
{
    PROPVARIANT pv{};
    pv.vt = VT_I4;
    pv.lVal = value;
    return pv;
}

inline PROPVARIANT pv_bstr(const char16_t* text)
{
    PROPVARIANT pv{};
    pv.vt = VT_BSTR;
    // A null text gives VT_BSTR with a null bstrVal.
    pv.bstrVal = text ? SysAllocString(text) : nullptr;
    return pv;
}

} // namespace tess::r::testing
