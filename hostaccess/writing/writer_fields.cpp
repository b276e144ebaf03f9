/*
 * Turns add_field's type keywords into host field types and builds editable host fields of those
 * types, each with the name and nullability its type needs.
 */
#include "writing/writer_fields.h"

#include "stelmar/class_ids.h"
#include "stelmar/fields_edit.h"

namespace tess {

LONG field_type_of_keyword(std::string_view keyword) noexcept
{
    // Keywords match case-sensitively, so "integer" or "OID" gives -1.
    if (keyword == "oid") return stelmar::field_type::oid;
    if (keyword == "Integer") return stelmar::field_type::integer;
    if (keyword == "Double") return stelmar::field_type::double_;
    if (keyword == "String") return stelmar::field_type::string;
    if (keyword == "Date") return stelmar::field_type::date;
    return -1;
}

bool make_field(LONG type, const wide_string& name, LONG length, CComPtr<stelmar::field>& out)
{
    CComPtr<stelmar::field_edit> field;
    if (FAILED(field.CoCreateInstance(stelmar::clsid::editable_field)) || !field) return false;
    field->put_type(type);
    // The object id and geometry fields ignore the name passed in and take fixed names instead.
    if (type == stelmar::field_type::oid) {
        field->put_name(CComBSTR(u"OBJECTID"));
        field->put_nullable(VARIANT_FALSE);
    } else if (type == stelmar::field_type::geometry) {
        CComPtr<stelmar::geometry_def> definition;
        if (FAILED(definition.CoCreateInstance(stelmar::clsid::editable_geometry_def)) || !definition) return false;
        field->put_name(CComBSTR(u"Shape"));
        field->put_nullable(VARIANT_TRUE);
        field->put_geometry_def(definition);
    } else {
        field->put_name(CComBSTR(static_cast<int>(name.size()), name.c_str()));
        field->put_nullable(VARIANT_TRUE);
        // A length of 0 leaves the length unset; types other than string ignore the length.
        if (type == stelmar::field_type::string && length != 0) field->put_length(length);
    }
    // The editable field is handed out through its field interface; the setters' results are not
    // checked.
    CComQIPtr<stelmar::field> made(field.p);
    if (!made) return false;
    out = made;
    return true;
}

} // namespace tess
