// The fields collection of a table: a snapshot of its schema in the host's
// order (object id, geometry, attributes), with the link back to OGR's
// field indexes for the code that reads rows.
#pragma once

#include "stelmar/fields.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

#include <optional>
#include <string>
#include <vector>

class OGRLayer;

namespace host {

class store_handle;

struct geometry_record {
    LONG type = stelmar::geometry_type::null;
    bool has_z = false;
    bool has_m = false;
    CComPtr<stelmar::spatial_reference> reference; // null when the data has none
};

enum class field_source {
    oid,      // OGR's FID
    geometry, // OGR's first geometry field
    attribute // OGR attribute field `ogr_index`
};

struct field_record {
    std::u16string name;
    LONG type = stelmar::field_type::string;
    LONG length = 0;
    bool nullable = true;
    field_source source = field_source::attribute;
    int ogr_index = -1; // attribute fields only
    std::optional<geometry_record> geometry;
};

// The name the host gives OGR's FID column and geometry column when the
// driver has none.
inline constexpr const char* default_oid_name = "OBJECTID";
inline constexpr const char* default_shape_name = "Shape";

// The schema of `layer` of `store`. Throws std::bad_alloc only.
std::vector<field_record> read_field_records(const store_handle& store, OGRLayer& layer);

HRESULT make_fields(std::vector<field_record> records, stelmar::fields** out);
HRESULT make_geometry_def(const geometry_record& record, stelmar::geometry_def** out);

} // namespace host
