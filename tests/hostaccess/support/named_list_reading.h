// Reading named lists back in tests: their keys, and each value in a short
// text form ("text OID", "bool -1", "int 5", "real 1.5", "null", nested
// lists as "{major=int 10,minor=int 0}"), whatever the values array's type.
#pragma once

#include "lists/named_list.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tess::testing {

inline std::string text_of(BSTR text)
{
    return text ? winc::utf16_to_utf8(std::u16string_view(text, SysStringLen(text))) : "<null>";
}

inline std::string real_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Declared ahead because entries_of and value_text call each other for nested lists.
inline std::string value_text(const VARIANT& value);

using list_entries = std::vector<std::pair<std::string, std::string>>;

// Pairs names with values by index and stops at the shorter of the two arrays. The values array's
// element type is read once; a type other than the four handled prints "?" for every entry.
inline list_entries entries_of(const VARIANT& list)
{
    const named_list_arrays arrays = unpack_named_list(list);
    VARTYPE vt = VT_EMPTY;
    if (arrays.values) SafeArrayGetVartype(arrays.values, &vt);
    list_entries entries;
    const ULONG count = array_length(arrays.names);
    for (ULONG i = 0; i < count && i < array_length(arrays.values); ++i) {
        const std::string name = text_of(static_cast<BSTR*>(arrays.names->pvData)[i]);
        std::string value;
        switch (vt) {
        // Variant elements go through value_text, so a nested list comes out in braces.
        case VT_VARIANT: value = value_text(static_cast<VARIANT*>(arrays.values->pvData)[i]); break;
        case VT_BSTR: value = "text " + text_of(static_cast<BSTR*>(arrays.values->pvData)[i]); break;
        case VT_I4: value = "int " + std::to_string(static_cast<int32_t*>(arrays.values->pvData)[i]); break;
        case VT_R8: value = "real " + real_text(static_cast<double*>(arrays.values->pvData)[i]); break;
        default: value = "?"; break;
        }
        entries.emplace_back(name, value);
    }
    return entries;
}

inline bool is_named_list(const VARIANT& value)
{
    // Checks shape only: a two-element variant array whose first element is a BSTR array and whose
    // second is any array.
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray || array_length(value.parray) != 2) return false;
    const VARIANT* elements = static_cast<const VARIANT*>(value.parray->pvData);
    return elements[0].vt == (VT_ARRAY | VT_BSTR) && (elements[1].vt & VT_ARRAY);
}

inline std::string value_text(const VARIANT& value)
{
    if (is_named_list(value)) {
        std::string text = "{";
        // text.size() > 1 means something already follows "{", so every entry but the first gets a
        // leading comma.
        for (const auto& [name, inner] : entries_of(value)) text += (text.size() > 1 ? "," : "") + name + "=" + inner;
        return text + "}";
    }
    switch (value.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_BSTR: return "text " + text_of(value.bstrVal);
    // boolVal is printed as a number, so true shows as -1 and false as 0.
    case VT_BOOL: return "bool " + std::to_string(value.boolVal);
    case VT_I4: return "int " + std::to_string(value.lVal);
    case VT_R8: return "real " + real_text(value.dblVal);
    case VT_ARRAY | VT_BSTR: {
        std::string text = "texts [";
        for (ULONG i = 0; i < array_length(value.parray); ++i)
            text += (i ? "," : "") + text_of(static_cast<BSTR*>(value.parray->pvData)[i]);
        return text + "]";
    }
    // Any other type is shown by its VARTYPE number, for example "vt 3" for VT_I4 | 0 would not
    // occur but VT_I2 gives "vt 2".
    default: return "vt " + std::to_string(value.vt);
    }
}

// The element type of the values array.
inline VARTYPE values_type(const VARIANT& list)
{
    // Stays VT_EMPTY when the list has no values array.
    VARTYPE vt = VT_EMPTY;
    const named_list_arrays arrays = unpack_named_list(list);
    if (arrays.values) SafeArrayGetVartype(arrays.values, &vt);
    return vt;
}

} // namespace tess::testing
