#include "datasets/row_values.h"

#include "datasets/ole_dates.h"
#include "datasets/text_out.h"

#include "winc/safearray.h"
#include "winc/text.h"

#include <ogr_feature.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace host {

void put_oid(int64_t id, VARIANT* out)
{
    if (id >= std::numeric_limits<LONG>::min() && id <= std::numeric_limits<LONG>::max())
        put_i4(LONG(id), out);
    else
        put_r8(double(id), out);
}

HRESULT put_utf8_value(std::string_view text, VARIANT* out)
{
    BSTR made = SysAllocStringLen(nullptr, UINT(text.size()));
    if (made == nullptr) return E_OUTOFMEMORY;
    // Most stored text is ASCII: widened straight into the BSTR in one pass
    // that notes any byte above 0x7F instead of stopping at it, so that the
    // loop has no exit to test.
    unsigned char high = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        high |= c;
        made[i] = char16_t(c);
    }
    if (high >= 0x80) {
        SysFreeString(made);
        const std::u16string wide = widen_lossy(text);
        made = SysAllocStringLen(wide.data(), UINT(wide.size()));
        if (made == nullptr) return E_OUTOFMEMORY;
    }
    out->vt = VT_BSTR;
    out->bstrVal = made;
    return S_OK;
}

HRESULT put_bytes(const std::uint8_t* bytes, std::size_t size, VARIANT* out)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
    if (array == nullptr) return E_OUTOFMEMORY;
    if (size > 0) std::memcpy(array->pvData, bytes, size);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
}

HRESULT put_attribute(const OGRFeature& feature, const field_plan& field, VARIANT* out)
{
    // The raw field, not GetFieldAs*: those look the definition up again
    // for every value. The set/null markers are tested inline, not through
    // a call into GDAL per value.
    if (!feature.IsFieldSetAndNotNullUnsafe(field.ogr_index)) {
        put_null(out);
        return S_OK;
    }
    const OGRField& raw = *feature.GetRawFieldRef(field.ogr_index);
    switch (field.kind) {
    case value_kind::i2: put_i2(raw.Integer, out); return S_OK;
    case value_kind::i4: put_i4(raw.Integer, out); return S_OK;
    case value_kind::i64: put_r8(double(raw.Integer64), out); return S_OK;
    case value_kind::r4: put_r4(float(raw.Real), out); return S_OK;
    case value_kind::r8: put_r8(raw.Real, out); return S_OK;
    case value_kind::text: return put_utf8_value(raw.String ? raw.String : "", out);
    case value_kind::text_form: return put_utf8_value(feature.GetFieldAsString(field.ogr_index), out);
    case value_kind::date:
    case value_kind::time: {
        const double clock = raw.Date.Hour * 3600.0 + raw.Date.Minute * 60.0 + double(raw.Date.Second);
        if (field.kind == value_kind::time) {
            put_date(ole_date(ole_day_zero, clock), out);
            return S_OK;
        }
        const int64_t days = days_from_civil(raw.Date.Year, raw.Date.Month, raw.Date.Day);
        // A whole second past the first of the day stays on that day: the
        // same date as through the seconds, without their division.
        if (field.early_dates_late && days < 0 && clock >= 1.0 && clock < 86401.0 && clock == std::trunc(clock))
            put_date(ole_date(days, clock - 1.0), out);
        else if (field.early_dates_late && days < 0)
            put_date(ole_date_of_seconds(double(days) * 86400.0 + clock - 1.0), out);
        else
            put_date(ole_date(days, clock), out);
        return S_OK;
    }
    case value_kind::blob: return put_bytes(raw.Binary.paData, std::size_t(raw.Binary.nCount), out);
    default: put_null(out); return S_OK;
    }
}

} // namespace host
