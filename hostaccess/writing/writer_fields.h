// The fields a table writer defines: the keywords the R side names them by
// and the host fields they become.
#pragma once

#include "wide_string.h"

#include "stelmar/fields.h"
#include "winc/atl.h"

#include <string_view>

namespace tess {

// The host field type of a keyword of add_field ("oid", "Integer", "Double",
// "String", "Date", compared exactly); -1 for any other text.
LONG field_type_of_keyword(std::string_view keyword) noexcept;

// A new host field of that type: the object id is "OBJECTID" and not
// nullable; the geometry field is "Shape", nullable, with a blank geometry
// definition; every other type takes `name`, is nullable and, for a string
// with a length other than 0, that length. False when the host cannot make
// the field or its definition.
bool make_field(LONG type, const wide_string& name, LONG length, CComPtr<stelmar::field>& out);

} // namespace tess
