// A band of a raster as a named list: size, NoData, pixel type, name and
// representation, and optionally its statistics and colour map.
#pragma once

#include "stelmar/raster.h"
#include "winc/variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

// Which parts of a band a description leaves out.
struct band_flags {
    uint8_t bits = 0;

    static constexpr band_flags both() { return {3}; }
    constexpr band_flags operator&(band_flags other) const { return {uint8_t(bits & other.bits)}; }
    constexpr bool has(band_flags flag) const { return (bits & flag.bits) != 0; }
};
inline constexpr band_flags skip_statistics{1};
inline constexpr band_flags skip_colormap{2};

inline constexpr std::array<std::u16string_view, 3> band_representation_names = {u"THEMATIC", u"ATHEMATIC",
                                                                                  u"EITHER"};
// The table's name of a representation code; a code the table lacks gives
// its decimal text, so no host answer reads past the table.
std::u16string band_representation_name(int32_t code);

// VT_NULL for null properties; otherwise a named list. Throws CAtlException
// when a text or array cannot be made, or the colour map is malformed.
VARIANT describe_band(stelmar::raster_props* band, band_flags flags);

} // namespace tess
