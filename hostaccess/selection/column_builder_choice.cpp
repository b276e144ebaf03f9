/*
 * Chooses the column builder for one field. make_column_builder switches on the host field type to
 * an integer, real, date or string builder, and passes geometry fields to geometry_builder. That
 * helper maps the field's geometry type to a column kind, then picks the encoding from
 * geometry_format: WKB, JSON without or with the spatial reference, or, for any other value, point
 * coordinates for point kind and shape buffers for the rest. Every builder comes back as a new
 * owning pointer, and a null result means the field gives no column.
 */
#include "selection/column_builder_choice.h"

#include "selection/attribute_column_builders.h"
#include "selection/geometry_column_builders.h"

#include "stelmar/fields.h"

namespace tess {

int32_t geometry_column_kind(LONG geometry_type) noexcept
{
    switch (geometry_type) {
    case stelmar::geometry_type::point: return column_kind::point;
    case stelmar::geometry_type::multipoint: return column_kind::multipoint;
    case stelmar::geometry_type::polyline: return column_kind::polyline;
    // This branch also catches the type 0 of a default-constructed geometry_field.
    default: return column_kind::polygon;
    }
}

namespace {

std::unique_ptr<column_builder> geometry_builder(const wide_string& name, const geometry_field& geometry,
                                                 stelmar::spatial_reference* output_sr, bool densify,
                                                 int geometry_format)
{
    const int32_t kind = geometry_column_kind(geometry.geometry_type);
    const bool z = geometry.has_z, m = geometry.has_m;
    // Format 0 and every unlisted value reach the default branch, so format 7 on a polyline field
    // gives a shape buffer builder.
    switch (geometry_format) {
    case 1: return std::make_unique<wkb_column_builder>(name, kind, z, m, output_sr, densify);
    case 2: return std::make_unique<json_column_builder>(name, kind, z, m, output_sr, densify, false);
    // The final true is with_sr, so format 3 differs from format 2 only by writing the spatial
    // reference.
    case 3: return std::make_unique<json_column_builder>(name, kind, z, m, output_sr, densify, true);
    default:
        // Point coordinates take no densify flag, and point_column_builder passes false to its
        // base.
        if (kind == column_kind::point) return std::make_unique<point_column_builder>(name, z, m, output_sr);
        return std::make_unique<shape_buffer_column_builder>(name, kind, z, m, output_sr, densify);
    }
}

} // namespace

std::unique_ptr<column_builder> make_column_builder(const wide_string& name, LONG field_type,
                                                    const geometry_field& geometry,
                                                    stelmar::spatial_reference* output_sr, bool densify,
                                                    int geometry_format)
{
    namespace type = stelmar::field_type;
    switch (field_type) {
    case type::small_integer:
    case type::integer:
    case type::oid:
        return std::make_unique<int_column_builder>(name);
    case type::single:
    case type::double_:
        // Single and double share one builder, and date reuses it with the date kind, which turns
        // OLE day numbers into seconds on append.
        return std::make_unique<double_column_builder>(name, column_kind::real);
    case type::date:
        return std::make_unique<double_column_builder>(name, column_kind::date);
    case type::string:
    case type::guid:
    case type::global_id:
    case type::xml:
        return std::make_unique<string_column_builder>(name);
    case type::geometry:
        return geometry_builder(name, geometry, output_sr, densify, geometry_format);
    // Unsupported codes give null rather than an exception.
    default:
        return nullptr;
    }
}

} // namespace tess
