// Converted geoprocessing values in a short text form: named_list_reading's,
// plus "[...]" for arrays of VARIANT and "[null]" for one without an array.
#pragma once

#include "named_list_reading.h"

namespace tess::testing {

inline std::string gp_variant_text(const VARIANT& value)
{
    if (value.vt != (VT_ARRAY | VT_VARIANT) || is_named_list(value)) return value_text(value);
    if (!value.parray) return "[null]";
    std::string text = "[";
    const VARIANT* members = static_cast<const VARIANT*>(value.parray->pvData);
    for (ULONG i = 0; i < array_length(value.parray); ++i) text += (i ? "," : "") + gp_variant_text(members[i]);
    return text + "]";
}

} // namespace tess::testing
