/*
 * Maps host pixel type codes to the VARIANT type of their values through a fixed table, and words
 * the error for codes that have none. It also sorts VARIANT types into plane kinds with their cell
 * sizes, which writers use to check a plane's array.
 */
#include "raster/pixel_vartypes.h"

#include <string>

namespace tess {

const std::array<VARTYPE, 12>& pixel_vartype_table()
{
    static const std::array<VARTYPE, 12> table{VT_UI1, VT_UI1, VT_UI1, VT_UI1, VT_I1, VT_UI2,
                                               VT_I2,  VT_UI4, VT_I4,  VT_R4,  VT_R8, VT_EMPTY};
    return table;
}

VARTYPE pixel_vartype(int32_t pixel_type)
{
    // Codes outside the table, such as -1 or 12, give VT_EMPTY, as table code 11 does.
    if (pixel_type < 0 || pixel_type >= int32_t(pixel_vartype_table().size())) return VT_EMPTY;
    return pixel_vartype_table()[std::size_t(pixel_type)];
}

wide_string cellless_type_reason(int32_t pixel_type, const char16_t* verb)
{
    const std::string code = std::to_string(pixel_type);
    // Codes 11 to 14 get the complex wording: 13 with verb "read" gives "complex cells (pixel type
    // 13) cannot be read".
    const bool complex = pixel_type >= 11 && pixel_type <= 14;
    return wide_string(complex ? u"complex cells (pixel type " : u"cells of pixel type ") +
           wide_string(code.begin(), code.end()) + (complex ? u")" : u"") + u" cannot be " + verb;
}

std::optional<plane_kind> plane_kind_of(VARTYPE type)
{
    switch (type) {
    case VT_I1: case VT_UI1: return plane_kind::bits8;
    case VT_I2: case VT_UI2: return plane_kind::bits16;
    case VT_I4: case VT_UI4: return plane_kind::int32;
    case VT_R4: return plane_kind::float32;
    case VT_R8: return plane_kind::float64;
    default: return std::nullopt;
    }
}

std::size_t plane_cell_size(plane_kind kind)
{
    switch (kind) {
    case plane_kind::bits8: return 1;
    case plane_kind::bits16: return 2;
    case plane_kind::int32: case plane_kind::float32: return 4;
    case plane_kind::float64: return 8;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

} // namespace tess
