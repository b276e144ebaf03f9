/*
 * Names field type codes for the R side. Codes inside the 13-entry table get its text and other
 * codes get their decimal number. An overload reads a field's code, and optionally its name.
 */
#include "datasets/field_type_names.h"

#include "stelmar/fields.h"

#include <string>

namespace tess {

const std::array<const char16_t*, field_type_count> field_type_names = {
    u"SmallInteger", u"Integer", u"Single", u"Double", u"String", u"Date",     u"OID",
    u"Geometry",     u"Blob",    u"Raster", u"GUID",   u"GlobalID", u"XML",
};

wide_string field_type_name(LONG code)
{
    if (code >= 0 && code < field_type_count) return field_type_names[static_cast<size_t>(code)];
    const std::string digits = std::to_string(code);
    // The digits are ASCII, so widening each char is exact. For example, code 13 gives u"13" and
    // -1 gives u"-1".
    return wide_string(digits.begin(), digits.end());
}

wide_string field_type_name(stelmar::field* field, BSTR* name)
{
    if (name) field->get_name(name);
    LONG code = 0;
    // A failed read is treated as code 0, "SmallInteger".
    if (FAILED(field->get_type(&code))) code = 0;
    return field_type_name(code);
}

} // namespace tess
