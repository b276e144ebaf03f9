// Plexcore's geoprocessing values, made by type name.
#pragma once

#include "stelmar/gp_values.h"

#include "winc/atl.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

// A new, empty value of `type_name`; any name not of the host's ten gives a
// text value. `member_type` is the members' type of a "GPMultiValue", where
// "GPMultiValue:<type>" makes members that are lists of <type> themselves.
HRESULT make_gp_value(std::u16string_view type_name, std::u16string_view member_type, stelmar::gp_value** out);
HRESULT make_gp_data_type(std::u16string_view name, stelmar::gp_data_type** out);
// A value of `type_name` set from `text` (null text: empty).
HRESULT make_gp_value_from_text(std::u16string_view type_name, std::u16string_view member_type, BSTR text,
                                stelmar::gp_value** out);
// A "GPMultiValue" with one member for each text, each set whole: a ';' in a
// member stays in it.
HRESULT make_gp_list_of_members(std::u16string_view member_type, const std::vector<std::u16string>& member_texts,
                                stelmar::gp_value** out);

} // namespace host
