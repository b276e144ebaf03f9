// What every geometry builder shares, and the point-coordinate builder.
#include "selection/geometry_column_builders.h"

#include "selection/column_record_ops.h"
#include "selection/missing_values.h"
#include "selection/propvariant_makers.h"
#include "spatial_reference/spatial_reference_attributes.h"

#include <array>
#include <string_view>

namespace tess {

geometry_column_builder::geometry_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                                                 stelmar::spatial_reference* output_sr, bool densify)
    : column_builder(std::move(name), kind), has_z_(has_z), has_m_(has_m), densify_(densify), output_sr_(output_sr)
{
}

CComPtr<stelmar::geometry> geometry_column_builder::present_geometry(const VARIANT& value)
{
    // Any other type would have its bits read as a pointer.
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return nullptr;
    // Querying a null punkVal, or one without the geometry interface, gives null.
    CComQIPtr<stelmar::geometry> shape(static_cast<IUnknown*>(value.punkVal));
    VARIANT_BOOL empty = VARIANT_FALSE;
    // A failed is-empty query also counts as missing.
    if (!shape || FAILED(shape->get_is_empty(&empty)) || empty) return nullptr;
    return shape;
}

void geometry_column_builder::project(stelmar::geometry* shape) const
{
    if (output_sr_) shape->project(output_sr_);
}

void geometry_column_builder::add_attributes(column_record& record) const
{
    column_attributes attributes = spatial_reference_attributes(output_sr_);
    record.attr_values = attributes.values;
    record.attr_names = attributes.names;
}

point_column_builder::point_column_builder(wide_string name, bool has_z, bool has_m,
                                           stelmar::spatial_reference* output_sr)
    : geometry_column_builder(std::move(name), column_kind::point, has_z, has_m, output_sr, false)
{
}

point_column_builder::~point_column_builder()
{
    CoTaskMemFree(x_);
    CoTaskMemFree(y_);
    CoTaskMemFree(z_);
    CoTaskMemFree(m_);
}

bool point_column_builder::grow_buffers(size_t capacity) noexcept
{
    // Each buffer keeps the block its reallocation returned even when a later
    // one fails; only the capacity stays behind.
    return grow_rows(x_, capacity) && grow_rows(y_, capacity) && (!has_z_ || grow_rows(z_, capacity)) &&
           (!has_m_ || grow_rows(m_, capacity));
}

bool point_column_builder::append(VARIANT& value)
{
    if (!make_room()) return false;
    // Every coordinate starts as the missing marker, so missing, empty and non-point geometries
    // write that value to every buffer.
    double x = missing_coordinate(), y = x, z = x, m = x;
    if (CComPtr<stelmar::geometry> shape = present_geometry(value)) {
        project(shape);
        // A geometry of another type in a point field reads as an empty point.
        if (CComQIPtr<stelmar::point> point{static_cast<IUnknown*>(shape.p)}) {
            point->query_coords(&x, &y);
            if (has_z_) point->get_z(&z);
            if (has_m_) point->get_m(&m);
        }
    }
    x_[count_] = x;
    y_[count_] = y;
    // z_ and m_ are written only when the field has them. Otherwise they stay null, and
    // grow_buffers never grows them.
    if (has_z_) z_[count_] = z;
    if (has_m_) m_[count_] = m;
    // The count rises only after every buffer holds this row.
    ++count_;
    return true;
}

column_record* point_column_builder::finish()
{
    // Optional parts fill the next free slot, so a field with M but no Z gives x, y, m, with m at
    // index 2.
    std::array<double**, 4> buffers{&x_, &y_, nullptr, nullptr};
    std::array<std::string_view, 4> names{"x", "y", {}, {}};
    size_t parts = 2;
    if (has_z_) {
        buffers[parts] = &z_;
        names[parts++] = "z";
    }
    if (has_m_) {
        buffers[parts] = &m_;
        names[parts++] = "m";
    }

    const auto rows = static_cast<ULONG>(count_);
    PROPVARIANT data = pv_null();
    if (auto* items = static_cast<PROPVARIANT*>(CoTaskMemAlloc(parts * sizeof(PROPVARIANT)))) {
        for (size_t i = 0; i < parts; ++i) {
            // The inner vector takes the buffer, and the builder's pointer is nulled so its
            // destructor does not free the buffer a second time.
            items[i] = pv_vector(*buffers[i], rows);
            *buffers[i] = nullptr;
        }
        data = pv_vector(items, static_cast<ULONG>(parts));
    }
    // Without the outer vector the buffers stay with the builder, which frees them.
    forget_rows();
    // Only the names in use are copied, for example three for x, y and z.
    PROPVARIANT part_names = pv_copy_strings(std::span(names.data(), parts));
    // The record stays owned by column_record_ptr until release, so an exception from
    // add_attributes still frees it.
    column_record_ptr record(make_column_record(name_, kind_, data, part_names));
    add_attributes(*record);
    return record.release();
}

geometry_row_builder::~geometry_row_builder()
{
    // Each pushed row may own bytes or text, so every row is cleared before the block itself is
    // freed.
    for (size_t i = 0; i < count_; ++i) PropVariantClear(&rows_[i]);
    CoTaskMemFree(rows_);
}

PROPVARIANT geometry_row_builder::take_rows() noexcept
{
    PROPVARIANT rows = pv_vector(rows_, static_cast<ULONG>(count_));
    // The returned vector now owns the block.
    rows_ = nullptr;
    forget_rows();
    return rows;
}

} // namespace tess
