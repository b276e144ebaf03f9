// The VARIANT type of the values of each host pixel type, and the plane
// kinds pixel blocks are written in.
#pragma once

#include "wide_string.h"
#include "winc/variant.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tess {

// Indexed by pixel type code 0-11; codes 12-14 have no entry.
const std::array<VARTYPE, 12>& pixel_vartype_table();
// VT_EMPTY for a code without an entry.
VARTYPE pixel_vartype(int32_t pixel_type);

// Why planes of a pixel type without a VARIANT type hold no cells to read
// or write: complex types (11 to 14) and unknown codes. `verb` is "read" or
// "written".
wide_string cellless_type_reason(int32_t pixel_type, const char16_t* verb);

enum class plane_kind { bits8, bits16, int32, float32, float64 };
// nullopt for VT_EMPTY and other types without a plane kind.
std::optional<plane_kind> plane_kind_of(VARTYPE type);
std::size_t plane_cell_size(plane_kind kind);

} // namespace tess
