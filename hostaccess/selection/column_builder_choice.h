// Which builder reads a field: by the field's type and, for geometry fields,
// by its geometry type and the geometry format the caller asked for.
#pragma once

#include "selection/column_builder.h"

#include "stelmar/spatial_reference.h"
#include "winc/types.h"

#include <memory>

namespace tess {

// What a geometry field's definition says.
struct geometry_field {
    LONG geometry_type = 0;
    bool has_z = false;
    bool has_m = false;
};

// Geometry types 1 to 4 give kinds 5 to 8. Any other (a multipatch, say) is
// read as polygon kind 8: a kind-0 column would take no rows and stand
// shorter than its neighbours.
int32_t geometry_column_kind(LONG geometry_type) noexcept;

// The builder for a field of `field_type` (the host's field type code), named
// `name`; null for fields that give no column (Blob, Raster and unknown
// types). geometry_format: 0 coordinates for point fields and shape buffers
// for the others, 1 WKB, 2 JSON, 3 JSON with the spatial reference; any other
// value counts as 0. The output reference (may be null) must outlive the
// builder's finish. Throws std::bad_alloc.
std::unique_ptr<column_builder> make_column_builder(const wide_string& name, LONG field_type,
                                                    const geometry_field& geometry,
                                                    stelmar::spatial_reference* output_sr, bool densify,
                                                    int geometry_format);

} // namespace tess
