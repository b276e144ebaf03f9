// VARIANTs of the host's value types, filled into an empty VARIANT. The
// readers (feature loop, Arrow batches) share them so that both give the same
// values for the same data.
#pragma once

#include "datasets/read_plan.h"

#include "winc/variant.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class OGRFeature;

namespace host {

inline void put_null(VARIANT* out) { out->vt = VT_NULL; }
inline void put_i2(int value, VARIANT* out)
{
    out->vt = VT_I2;
    out->iVal = SHORT(value);
}
inline void put_i4(LONG value, VARIANT* out)
{
    out->vt = VT_I4;
    out->lVal = value;
}
inline void put_r4(float value, VARIANT* out)
{
    out->vt = VT_R4;
    out->fltVal = value;
}
inline void put_r8(double value, VARIANT* out)
{
    out->vt = VT_R8;
    out->dblVal = value;
}
inline void put_date(double value, VARIANT* out)
{
    out->vt = VT_DATE;
    out->date = value;
}
// Object ids beyond 32 bits do not fit VT_I4: they come as VT_R8.
void put_oid(int64_t id, VARIANT* out);
// UTF-8 -> VT_BSTR; malformed bytes become U+FFFD.
HRESULT put_utf8_value(std::string_view text, VARIANT* out);
HRESULT put_bytes(const std::uint8_t* bytes, std::size_t size, VARIANT* out);

// The value of attribute `field` of `feature` (kind not none or geometry).
HRESULT put_attribute(const OGRFeature& feature, const field_plan& field, VARIANT* out);

} // namespace host
