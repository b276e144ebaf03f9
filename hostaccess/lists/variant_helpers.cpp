/*
 * Builds VT_I4 and VT_R8 VARIANTs from plain numbers, and moves a VARIANT's content out, leaving
 * the source VT_EMPTY.
 */
#include "lists/variant_helpers.h"

namespace tess {

VARIANT variant_from_int(int32_t value)
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT variant_from_double(double value)
{
    VARIANT v{};
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT variant_attach(VARIANT* source)
{
    VARIANT v = *source;
    source->vt = VT_EMPTY;
    return v;
}

} // namespace tess
