#include "writing/value_conversion.h"

#include "datasets/text_out.h"
#include "geometry/core_access.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_object.h"

#include "winc/atl.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <stdexcept>

namespace host {
namespace {

constexpr int64_t days_from_1970_to_ole_zero = -25569; // 1899-12-30

// Calendar date of a day counted from 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t day_of_era = z - era * 146097;
    const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t mp = (5 * day_of_year + 2) / 153;
    day = int(day_of_year - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

CComVariant converted(const VARIANT& value, VARTYPE type, const field_record& record)
{
    CComVariant out;
    if (FAILED(VariantChangeType(&out, const_cast<VARIANT*>(&value), 0, type)))
        throw std::invalid_argument("the value does not convert to the type of the field '" +
                                    winc::utf16_to_utf8(record.name) + "'");
    return out;
}

std::size_t code_points(std::string_view utf8)
{
    std::size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// UTF-8 of `text` into `out`, the number of code points in `count`; ASCII
// text (most of it) is copied as it is.
void encode(std::u16string_view text, std::string& out, std::size_t& count)
{
    // One pass without an early exit tells ASCII from the rest, then a plain
    // narrowing copy.
    char16_t bits = 0;
    for (char16_t c : text) bits |= c;
    if (bits < 0x80) {
        out.assign(text.begin(), text.end());
        count = text.size();
        return;
    }
    bool ok = false;
    out = winc::utf16_to_utf8(text, &ok);
    if (!ok) throw std::invalid_argument("the text is not valid UTF-16");
    count = code_points(out);
}

// The width OGR checks for a text field; a String field's record has it
// already (read_field_records), the other text types ask the definition.
int text_width(const OGRFeature& feature, const field_record& record)
{
    if (record.type == stelmar::field_type::string) return int(record.length);
    return feature.GetFieldDefnRef(record.ogr_index)->GetWidth();
}

} // namespace

clock_time clock_of_ole_date(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > 2958466.0) // beyond 9999-12-31
        throw std::invalid_argument("the date is outside the years 100 to 9999");
    // The whole part counts days (negative before day zero); the fraction is
    // the time of day, counted forward from midnight on both sides.
    const double whole = std::trunc(date);
    int64_t day = int64_t(whole) + days_from_1970_to_ole_zero;
    int64_t millis = std::llround(std::fabs(date - whole) * 86400000.0);
    if (millis >= 86400000) {
        millis -= 86400000;
        ++day;
    }
    clock_time out{};
    civil_from_days(day, out.year, out.month, out.day);
    out.hour = int(millis / 3600000);
    out.minute = int(millis / 60000 % 60);
    out.seconds = double(millis % 60000) / 1000.0;
    return out;
}

void put_attribute(OGRFeature& feature, const field_record& record, const VARIANT& value)
{
    using namespace stelmar::field_type;
    const int index = record.ogr_index;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        // A field that takes no null stores its default.
        if (record.nullable)
            feature.SetFieldNull(index);
        else
            feature.UnsetField(index);
        return;
    }
    switch (record.type) {
    case small_integer: feature.SetField(index, int(converted(value, VT_I2, record).iVal)); return;
    // Values of the field's own type need no conversion.
    case integer:
        feature.SetField(index, value.vt == VT_I4 ? int(value.lVal) : int(converted(value, VT_I4, record).lVal));
        return;
    case single: feature.SetField(index, double(converted(value, VT_R4, record).fltVal)); return;
    case double_:
        feature.SetField(index, value.vt == VT_R8 ? value.dblVal : converted(value, VT_R8, record).dblVal);
        return;
    case string:
    case guid:
    case global_id:
    case xml: {
        // One buffer per thread: rows come one after another.
        thread_local std::string utf8;
        std::size_t count = 0;
        if (value.vt == VT_BSTR) {
            encode(view_of(value.bstrVal), utf8, count);
        } else {
            const CComVariant changed = converted(value, VT_BSTR, record);
            encode(view_of(changed.bstrVal), utf8, count);
        }
        const int width = text_width(feature, record);
        if (width > 0 && count > std::size_t(width))
            throw std::invalid_argument("the text is longer than the " + std::to_string(width) +
                                        " characters of the field '" + winc::utf16_to_utf8(record.name) + "'");
        feature.SetField(index, utf8.c_str());
        return;
    }
    case date: {
        const clock_time t = clock_of_ole_date(converted(value, VT_DATE, record).date);
        feature.SetField(index, t.year, t.month, t.day, t.hour, t.minute, float(t.seconds), 0);
        return;
    }
    case blob: {
        if (value.vt != (VT_ARRAY | VT_UI1) || value.parray == nullptr || SafeArrayGetDim(value.parray) != 1)
            throw std::invalid_argument("a blob field takes an array of bytes");
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(value.parray, &data))) throw std::invalid_argument("the array is locked");
        feature.SetField(index, int(upper - lower + 1), static_cast<const GByte*>(data));
        SafeArrayUnaccessData(value.parray);
        return;
    }
    default:
        throw std::invalid_argument("the field '" + winc::utf16_to_utf8(record.name) + "' takes no values");
    }
}

void put_shape(OGRFeature& feature, const field_record& record, stelmar::geometry* shape)
{
    if (shape == nullptr) {
        feature.SetGeometryDirectly(nullptr);
        return;
    }
    const geometry_core* core = core_of(shape);
    if (core == nullptr) throw std::invalid_argument("the shape is not a geometry of the host");
    put_shape(feature, record, *core);
}

void put_shape(OGRFeature& feature, const field_record& record, const geometry_core& shape)
{
    const geometry_record& field = *record.geometry;
    if (shape.type() != field.type)
        throw std::invalid_argument("a geometry of type " + std::to_string(shape.type()) +
                                    " does not go into a field of type " + std::to_string(field.type));
    const OGRGeometry& inside = shape.shape();
    OGRGeometry* held = feature.GetGeometryRef();
    // A host point is an OGRPoint (canonical_shape.h); only the feature's
    // geometry needs a look.
    if (shape.type() == stelmar::geometry_type::point && held != nullptr &&
        wkbFlatten(held->getGeometryType()) == wkbPoint) {
        // A point row after a point row: the feature's point takes the new
        // coordinates instead of a new copy.
        *held->toPoint() = *inside.toPoint();
    } else {
        feature.SetGeometryDirectly(inside.clone());
        held = feature.GetGeometryRef();
    }
    held->set3D(field.has_z);
    held->setMeasured(field.has_m);
}

} // namespace host
