/*
 * Sets raster properties by key. update looks the key up in a fixed table and calls its handler,
 * inside guarded with false as the fallback. Handlers reach the raster's interfaces and convert
 * the VARIANT: sizes and codes go through integer_of, NoData through nodata_for_type into the
 * VARTYPE of the raster's pixel type. Each handler reports whether the host accepted the value.
 * The NoData and colormap handlers set modified, and a new dataset's NoData is written onto each
 * band first.
 */
#include "raster/raster_update.h"

#include "entry/boundary.h"
#include "entry/server_context.h"
#include "raster/pixel_vartypes.h"

#include "stelmar/class_ids.h"
#include "stelmar/colormap_access.h"
#include "stelmar/envelope.h"
#include "stelmar/raster_band.h"

#include <cmath>
#include <limits>
#include <optional>

namespace tess {
namespace {

// VT_I4 as is, VT_R8 truncated toward zero; nullopt for other types and for
// doubles no 32-bit integer holds.
std::optional<int32_t> integer_of(const VARIANT& value)
{
    if (value.vt == VT_I4) return value.lVal;
    // The exclusive bounds let values that truncate into range pass: -2147483648.9 gives
    // INT32_MIN, and 2147483647.9 gives INT32_MAX.
    if (value.vt == VT_R8 && std::isfinite(value.dblVal) && value.dblVal > -2147483649.0 &&
        value.dblVal < 2147483648.0)
        return int32_t(std::trunc(value.dblVal));
    return std::nullopt;
}

template <class T> T clamp_int(int32_t v, T low, T high, T out_of_range)
{
    // Out-of-range input gives the fixed out_of_range value, not the nearest bound. For VT_UI1,
    // 300 gives 255, and -5 also gives 255.
    return v >= low && v <= high ? T(v) : out_of_range;
}

template <class T> T clamp_double(double d, double low, double high, T out_of_range)
{
    // NaN becomes 0. Finite or infinite values out of range give out_of_range; the rest truncate
    // toward zero, so 3.9 gives 3 and -0.5 gives 0.
    if (std::isnan(d)) return T(0);
    return d > high || d < low ? out_of_range : T(std::trunc(d));
}

// Every band of the raster; false when one refuses.
bool put_on_every_band(host_raster_object& object, const VARIANT& value)
{
    CComQIPtr<stelmar::raster_band_collection> bands(object.raster.p);
    // A raster without a band collection succeeds quietly. Bands that cannot be fetched are
    // skipped; only a refused put_nodata stops the loop.
    if (!bands) return true;
    LONG count = 0;
    bands->get_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::raster_band> band;
        if (FAILED(bands->get_item(i, &band)) || !band) continue;
        CComQIPtr<stelmar::raster_props> band_props(band.p);
        if (band_props && FAILED(band_props->put_nodata(value))) return false;
    }
    return true;
}

} // namespace

bool nodata_for_type(const VARIANT& value, VARTYPE type, VARIANT& out)
{
    // out starts VT_EMPTY, so a false return leaves nothing to clear.
    VariantInit(&out);
    if (type == VT_EMPTY) return false;
    if (value.vt == type) {
        // This is a bitwise struct copy, so out points at whatever content value owns.
        out = value;
        return true;
    }
    if (value.vt != VT_I4 && value.vt != VT_R8) return false;
    const bool integer = value.vt == VT_I4;
    // Both union members are read whatever the type; only the one that matches vt is used.
    const int32_t v = value.lVal;
    const double d = value.dblVal;
    out.vt = type;
    switch (type) {
    case VT_I1:
        // An I4 of 200 gives 127, and an R8 of -200.5 also gives 127.
        out.cVal = char(integer ? clamp_int<int8_t>(v, -128, 127, 127) : clamp_double<int8_t>(d, -128.0, 127.0, 127));
        return true;
    case VT_UI1:
        out.bVal = integer ? clamp_int<uint8_t>(v, 0, 255, 255) : clamp_double<uint8_t>(d, 0.0, 255.0, 255);
        return true;
    case VT_I2:
        out.iVal = integer ? clamp_int<int16_t>(v, -32768, 32767, 32767)
                           : clamp_double<int16_t>(d, -32768.0, 32767.0, 32767);
        return true;
    case VT_UI2:
        out.uiVal = integer ? clamp_int<uint16_t>(v, 0, 65535, 65535) : clamp_double<uint16_t>(d, 0.0, 65535.0, 65535);
        return true;
    case VT_I4:
    case VT_UI4: {
        int32_t result = v;
        if (!integer) {
            // From a double, NaN gives INT32_MIN and anything out of range gives INT32_MAX, so 3e9
            // gives 2147483647. VT_UI4 stores the same signed bits in lVal.
            if (std::isnan(d)) result = std::numeric_limits<int32_t>::min();
            else if (d > 2147483647.0 || d < -2147483648.0) result = std::numeric_limits<int32_t>::max();
            else result = int32_t(std::trunc(d));
        }
        out.lVal = result;
        return true;
    }
    case VT_R4: {
        constexpr double largest = std::numeric_limits<float>::max();
        if (integer) out.fltVal = float(v);
        else if (std::isnan(d)) out.fltVal = std::numeric_limits<float>::quiet_NaN();
        else out.fltVal = d > largest || d < -largest ? float(largest) : float(d);
        return true;
    }
    case VT_R8:
        // A VT_R8 value already matched above, so only integers arrive here.
        out.dblVal = double(v);
        return true;
    default:
        // Resets vt, which was set above, so an unknown type leaves out empty.
        VariantInit(&out);
        return false;
    }
}

bool set_raster_nrow(host_raster_object& object, const VARIANT& value)
{
    CComQIPtr<stelmar::raster_props> props(object.raster.p);
    const auto rows = integer_of(value);
    // Only S_OK counts; S_FALSE is a refusal. Doubles truncate, so 10.7 rows gives 10.
    return props && rows && props->put_height(*rows) == S_OK;
}

bool set_raster_ncol(host_raster_object& object, const VARIANT& value)
{
    CComQIPtr<stelmar::raster_props> props(object.raster.p);
    const auto columns = integer_of(value);
    return props && columns && props->put_width(*columns) == S_OK;
}

bool set_raster_pixel_type(host_raster_object& object, const VARIANT& value)
{
    CComQIPtr<stelmar::raster_props> props(object.raster.p);
    const auto code = integer_of(value);
    // The unsigned cast turns negatives into large numbers, so one comparison accepts only codes 0
    // to 14.
    if (!props || !code || uint32_t(*code) > 14) return false;
    props->put_pixel_type(*code);
    return true;
}

bool set_raster_resampling_type(host_raster_object& object, const VARIANT& value)
{
    const auto code = integer_of(value);
    if (!code || uint32_t(*code) > 10) return false;
    // update has already checked that raster is non-null. Accepted codes are 0 to 10, and the
    // call's result is not read.
    object.raster->put_resampling(*code);
    return true;
}

bool set_raster_extent(host_raster_object& object, const VARIANT& value)
{
    // The value is read as four doubles in the order that put_coords takes them. The raster's own
    // envelope is edited and put back, so everything else it carries stays.
    if (value.vt != (VT_BYREF | VT_R8) || value.pdblVal == nullptr) return false;
    CComQIPtr<stelmar::raster_props> props(object.raster.p);
    if (!props) return false;
    CComPtr<stelmar::envelope> extent;
    if (FAILED(props->get_extent(&extent)) || !extent) return false;
    const double* box = value.pdblVal;
    extent->put_coords(box[0], box[1], box[2], box[3]);
    return props->put_extent(extent) == S_OK;
}

bool set_raster_nodata(host_raster_object& object, const VARIANT& value)
{
    // Runs before any check, so the value is kept even when the conversion or the band writes then
    // fail.
    object.keep_nodata(value);
    CComQIPtr<stelmar::raster_props> props(object.raster.p);
    if (!props) return false;
    LONG pixel_type = -1;
    // pixel_type stays -1 when it cannot be read.
    props->get_pixel_type(&pixel_type);
    CComVariant converted;
    VARIANT out;
    if (!nodata_for_type(value, pixel_vartype(pixel_type), out)) return false;
    // Same-typed values are the caller's: copy rather than take them.
    converted.Copy(&out);
    // A new dataset's bands take the value first: when a band's format
    // refuses it (its text stays in the error object), the raster keeps the
    // NoData it had rather than one its file does not know.
    if (object.new_dataset && !put_on_every_band(object, converted)) return false;
    // The raster's own put_nodata result is not read; modified is set regardless.
    props->put_nodata(converted);
    object.modified = true;
    return true;
}

bool set_raster_colormap(host_raster_object& object, const VARIANT& value)
{
    // Only a SAFEARRAY of I4 colours is taken. modified is set before put_colormap answers, so a
    // refused map still marks the object modified.
    if (value.vt != (VT_ARRAY | VT_I4)) return false;
    CComPtr<stelmar::colormap> colors;
    if (FAILED(colors.CoCreateInstance(stelmar::clsid::colormap, nullptr, any_server_context)) || !colors) return false;
    colors->put_colors(value);
    object.modified = true;
    CComQIPtr<stelmar::colormap_access> access(object.raster.p);
    return access && access->put_colormap(colors) == S_OK;
}

const std::map<std::string, raster_update_handler>& raster_update_handlers()
{
    // "resample_type" and "nodata_value" are aliases that share handlers with "resampling_type"
    // and "nodata".
    static const std::map<std::string, raster_update_handler> handlers{
        {"nrow", set_raster_nrow},
        {"ncol", set_raster_ncol},
        {"pixel_type", set_raster_pixel_type},
        {"resampling_type", set_raster_resampling_type},
        {"resample_type", set_raster_resampling_type},
        {"extent", set_raster_extent},
        {"nodata_value", set_raster_nodata},
        {"nodata", set_raster_nodata},
        {"colormap", set_raster_colormap},
        {"mosaic", set_raster_mosaic}};
    return handlers;
}

bool host_raster_object::update(const std::string& key, const VARIANT& value) noexcept
{
    return guarded(false, [&] {
        // A raster-less object refuses every key, and an unknown key also gives false.
        if (!raster) return false;
        const auto& handlers = raster_update_handlers();
        const auto found = handlers.find(key);
        return found != handlers.end() && found->second(*this, value);
    });
}

} // namespace tess
