/*
 * Maps geometry type codes to the 23 names the R side reads, and falls back to the decimal number
 * outside the table.
 */
#include "datasets/geometry_type_names.h"

namespace tess {

const std::array<const char*, geometry_type_count> geometry_type_names = {
    "Null",       "Point",       "Multipoint",   "Polyline",     "Polygon",       "Envelope",
    "Path",       "Any",         "8",            "MultiPatch",   "10",            "Ring",
    "12",         "Line",        "CircularArc",  "Bezier3Curve", "EllipticArc",   "Bag",
    "TriangleStrip", "TriangleFan", "Ray",       "Sphere",       "Triangles",
};

std::string geometry_type_name(int code)
{
    // For example, code 23 gives "23", and -1 gives "-1".
    if (code >= 0 && code < geometry_type_count) return geometry_type_names[static_cast<size_t>(code)];
    return std::to_string(code);
}

} // namespace tess
