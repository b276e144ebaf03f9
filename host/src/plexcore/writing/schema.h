// The schema of a dataset to be made, as the editable fields collection
// (classes editable_fields, editable_field, editable_geometry_def) holds it,
// and as creation and the field checker read any fields collection.
#pragma once

#include "datasets/fields_object.h"

#include "stelmar/fields.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

struct field_spec {
    std::u16string name;
    LONG type = stelmar::field_type::string;
    LONG length = 0;
    bool nullable = true;
    std::optional<geometry_record> geometry; // geometry fields with a definition
};

// Every field of `fields` through its interfaces, in order. Throws
// std::runtime_error when a field cannot be read.
std::vector<field_spec> read_schema(stelmar::fields& fields);

// A new editable collection holding `items` (by reference).
HRESULT make_editable_fields(std::vector<CComPtr<stelmar::field>> items, stelmar::fields** out);
// A new editable field equal to `original` but named `name`, sharing its
// geometry definition object.
HRESULT copy_field_renamed(stelmar::field& original, std::u16string name, stelmar::field** out);

} // namespace host
