// The WKB written for a missing or empty geometry, by column kind. R's readers
// take a point with NaN coordinates as the empty point, and a polyline column
// gets an empty LineString (not a MultiLineString).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tess {

// Indexed by kind - 5: point, multipoint, polyline, polygon (little-endian).
extern const std::array<std::span<const uint8_t>, 4> empty_wkb_geometries;

// The entry of a column kind; empty for kinds other than 5 to 8.
std::span<const uint8_t> empty_wkb_geometry(int32_t kind) noexcept;

} // namespace tess
