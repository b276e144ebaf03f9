// What a cursor reads: for each field of the table (the host's order: object
// id, geometry, attributes) whether the query asked for it and how its value
// becomes a VARIANT, worked out once per search.
#pragma once

#include "datasets/fields_object.h"
#include "datasets/query_spec.h"

#include <cstdint>
#include <string>
#include <vector>

class OGRFeatureDefn;
class OGRFieldDefn;

namespace host {

// The VARIANT a field's values become; none for fields left out.
enum class value_kind : std::uint8_t {
    none,      // VT_NULL
    oid,       // VT_I4 (VT_R8 beyond 32 bits)
    geometry,  // VT_UNKNOWN
    i2,        // VT_I2: 16-bit and boolean integers
    i4,        // VT_I4
    i64,       // VT_R8: R reads host integers as 32 bits
    r4,        // VT_R4
    r8,        // VT_R8
    text,      // VT_BSTR
    date,      // VT_DATE
    time,      // VT_DATE on 1899-12-30
    blob,      // VT_ARRAY | VT_UI1
    text_form  // VT_BSTR: OGR's text of list fields
};

struct field_plan {
    value_kind kind = value_kind::none;
    int ogr_index = -1;        // attributes: OGR's field index
    bool early_dates_late = false; // dates before 1970 come one second late (gdb_date_fix.h)
};

struct read_plan {
    std::vector<field_record> records;  // the cursor's fields
    std::vector<field_plan> fields;     // parallel to records
    std::vector<std::string> ignored;   // for OGRLayer::SetIgnoredFields
    std::string where;                  // empty: no attribute filter
    int geometry_index = -1;            // into records; -1 without a geometry field
    bool wants_geometry() const { return geometry_index >= 0 && fields[geometry_index].kind != value_kind::none; }
};

// The kind of an attribute's values, from OGR's type and subtype.
value_kind attribute_kind(const OGRFieldDefn& field);

// Sub-field names match records without regard to ASCII case; names that
// match nothing are ignored. The object id is always read. Fields the where
// clause may name are never ignored, even when not asked for: drivers that
// evaluate the clause themselves on the features would see them null.
// `file_gdb`: the store is a file geodatabase. Every plan passes through
// here, so a where clause that is not one expression (where_clause.h) throws
// std::runtime_error before any driver sees it.
read_plan make_read_plan(std::vector<field_record> records, OGRFeatureDefn& definition, const query_spec& query,
                         bool file_gdb);

} // namespace host
