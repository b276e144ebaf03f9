// The host's JSON text of a geometry (host/README-geometry.md, "JSON geometry text").
#pragma once

#include "geometry/geometry_core.h"

#include <string>

namespace host {

struct json_options {
    // Arcs as curve segments ("curvePaths", "curveRings"); else densified.
    bool write_curves = false;
    // The "spatialReference" member, when the geometry has a reference.
    bool with_spatial_reference = true;
};

// Appends the geometry's JSON object to `out`.
void append_geometry_json(const geometry_core& g, const json_options& options, std::string& out);

// Appends `text` as a JSON string (quotes included).
void append_json_string(std::u16string_view text, std::string& out);

} // namespace host
