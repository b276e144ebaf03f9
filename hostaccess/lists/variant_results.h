// The VARIANT results of the describing functions: VT_NULL for "nothing to
// describe", and a holder for a result that is still being worked on, so that
// an exception on the way frees it.
#pragma once

#include "winc/atl.h"
#include "winc/variant.h"

namespace tess {

inline VARIANT null_variant() noexcept
{
    VARIANT v{};
    v.vt = VT_NULL;
    return v;
}

// Moves `value` into `holder`, which must be empty.
inline void hold(CComVariant& holder, VARIANT value) noexcept
{
    static_cast<VARIANT&>(holder) = value;
}

// Hands the held value to the caller, leaving the holder empty.
inline VARIANT release(CComVariant& holder) noexcept
{
    VARIANT value = holder;
    holder.vt = VT_EMPTY;
    return value;
}

} // namespace tess
