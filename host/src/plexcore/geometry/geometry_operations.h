// The operations behind the geometry interfaces, one file each. Every one
// returns the HRESULT of its method and leaves a text on failure; out-arguments
// are written only on success.
#pragma once

#include "geometry/geometry_core.h"

namespace host {

// projection.cpp
HRESULT project_geometry(geometry_core& g, stelmar::spatial_reference* output);

// shape_buffer_io.cpp
HRESULT shape_buffer_size(geometry_core& g, LONG flags, LONG* byte_count);
HRESULT export_shape_buffer(geometry_core& g, LONG flags, LONG* byte_count, BYTE* buffer);
HRESULT import_shape_buffer(geometry_core& g, LONG flags, LONG byte_count, const BYTE* buffer);

// wkb_io.cpp
HRESULT wkb_size(const geometry_core& g, LONG* byte_count);
HRESULT export_wkb(const geometry_core& g, LONG* byte_count, BYTE* buffer);

// topology.cpp
HRESULT is_simple(const geometry_core& g, VARIANT_BOOL* simple);
HRESULT simplify(geometry_core& g);

// densify.cpp
HRESULT densify(geometry_core& g, double max_segment_length, double max_deviation);

} // namespace host
