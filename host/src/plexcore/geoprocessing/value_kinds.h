// The value classes behind make_gp_value, one file each.
#pragma once

#include "stelmar/gp_values.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

// GPDouble (VT_R8), GPLong (VT_I4) or GPBoolean (VT_BOOL).
HRESULT make_scalar_value(std::u16string_view type_name, VARTYPE kind, stelmar::gp_value** out);
// GPString and every type name the host does not know.
HRESULT make_text_value(std::u16string_view type_name, stelmar::gp_value** out);
HRESULT make_spatial_reference_value(stelmar::gp_value** out);
HRESULT make_coordinate_system_value(stelmar::gp_value** out);
HRESULT make_extent_value(stelmar::gp_value** out);
// `separator` joins the members' texts: ';' at the top, ',' inside a member.
HRESULT make_multi_value(std::u16string_view member_type, char16_t separator, stelmar::gp_value** out);
// A top-level list with one member for each text, which is never split.
HRESULT make_multi_value_of_members(std::u16string_view member_type, const std::vector<std::u16string>& texts,
                                    stelmar::gp_value** out);
HRESULT make_layer_value(std::u16string_view type_name, stelmar::gp_value** out);

} // namespace host
