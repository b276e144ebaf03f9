// One cell of a pixel block into a caller's buffer, as VariantChangeType
// gives it: the value converted to the target type, or the host's own bytes
// when the conversion fails.
#pragma once

#include "winc/variant.h"

#include <cstdint>
#include <cstring>

namespace tess {

// `cell` may be changed in place.
inline void copy_converted(VARIANT& cell, VARTYPE target, std::size_t value_size, void* out)
{
    if (cell.vt != target) VariantChangeType(&cell, &cell, 0, target);
    std::memcpy(out, &cell.llVal, value_size);
}

// The VARIANT type read_block converts to for a value size; VT_EMPTY when
// the size names none.
inline VARTYPE target_type(uint8_t value_size)
{
    switch (value_size) {
    case 1: return VT_I1;
    case 4: return VT_I4;
    case 8: return VT_R8;
    default: return VT_EMPTY;
    }
}

} // namespace tess
