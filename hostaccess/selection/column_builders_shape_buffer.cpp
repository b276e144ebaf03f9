// Geometry columns as host shape buffers.
#include "selection/geometry_column_builders.h"

#include "selection/column_record_ops.h"
#include "selection/geometry_bytes.h"
#include "selection/propvariant_makers.h"

#include <string_view>

namespace tess {

namespace {
// Little-endian with true NaNs for missing z and m; densified curves, or the
// curves kept exactly.
constexpr LONG densified_flags = 69;
constexpr LONG exact_flags = 1089;
} // namespace

shape_buffer_column_builder::shape_buffer_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                                                         stelmar::spatial_reference* output_sr, bool densify)
    : geometry_row_builder(std::move(name), kind, has_z, has_m, output_sr, densify)
{
}

bool shape_buffer_column_builder::append(VARIANT& value)
{
    if (!make_row_room()) return false;
    PROPVARIANT row = pv_null();
    if (CComPtr<stelmar::geometry> shape = present_geometry(value)) {
        project(shape);
        if (CComQIPtr<stelmar::shape_buffer> buffer{static_cast<IUnknown*>(shape.p)}) {
            const LONG flags = densify_ ? densified_flags : exact_flags;
            const exported_bytes bytes = export_bytes(
                [&](LONG* size) { return buffer->get_shape_buffer_size(flags, size); },
                [&](LONG* size, BYTE* out) { return buffer->export_shape_buffer(flags, size, out); });
            if (bytes.out_of_memory) return false;
            row = bytes.row;
        }
    }
    push(row);
    return true;
}

column_record* shape_buffer_column_builder::finish()
{
    PROPVARIANT rows = take_rows();
    // The rows are the one element of the outer vector, which the R side reads
    // as a list of one column named "shape_buffer".
    PROPVARIANT data = pv_null();
    if (auto* outer = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)))) {
        outer[0] = rows;
        data = pv_vector(outer, 1);
    } else {
        PropVariantClear(&rows);
    }
    static constexpr std::string_view part_name[] = {"shape_buffer"};
    column_record_ptr record(make_column_record(name_, kind_, data, pv_copy_strings(part_name)));
    add_attributes(*record);
    return record.release();
}

} // namespace tess
