/*
 * Keeps one constant WKB byte sequence for each geometry column kind and returns the sequence that
 * matches a given kind.
 */
#include "selection/empty_wkb.h"

namespace tess {

namespace {
constexpr uint8_t nan_point[21] = {0x01, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F};
constexpr uint8_t empty_multipoint[9] = {0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t empty_linestring[9] = {0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t empty_polygon[9] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
} // namespace

const std::array<std::span<const uint8_t>, 4> empty_wkb_geometries = {
    std::span<const uint8_t>(nan_point),
    std::span<const uint8_t>(empty_multipoint),
    std::span<const uint8_t>(empty_linestring),
    std::span<const uint8_t>(empty_polygon),
};

std::span<const uint8_t> empty_wkb_geometry(int32_t kind) noexcept
{
    // Kind 5 maps to index 0 and kind 8 to index 3. Any other kind, such as 0, gets an empty span,
    // which the WKB builder writes as VT_NULL.
    if (kind < 5 || kind > 8) return {};
    return empty_wkb_geometries[static_cast<size_t>(kind - 5)];
}

} // namespace tess
