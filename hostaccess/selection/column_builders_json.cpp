// Geometry columns as the host's JSON text.
#include "selection/geometry_column_builders.h"

#include "selection/column_record_ops.h"
#include "selection/propvariant_makers.h"

namespace tess {

json_column_builder::json_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                                         stelmar::spatial_reference* output_sr, bool densify, bool with_sr)
    : geometry_row_builder(std::move(name), kind, has_z, has_m, output_sr, densify), with_sr_(with_sr)
{
}

bool json_column_builder::append(VARIANT& value)
{
    // Room is made before the value is read, so whenever true is returned exactly one row has been
    // pushed.
    if (!make_row_room()) return false;
    PROPVARIANT row = pv_null();
    if (CComPtr<stelmar::geometry> shape = present_geometry(value)) {
        project(shape);
        // The text comes from the host's json_geometry_row; the Dorrin one always gives VT_NULL.
        row = json_geometry_row(*this, shape);
    }
    push(row);
    return true;
}

column_record* json_column_builder::finish()
{
    // The row vector goes straight into the record, with no outer list and no part names, unlike
    // the shape buffer column.
    column_record_ptr record(make_column_record(name_, kind_, take_rows(), PROPVARIANT{}));
    add_attributes(*record);
    return record.release();
}

} // namespace tess
