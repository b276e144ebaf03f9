/*
 * Translates between the host's pixel type codes, GDAL data types and band metadata, VARIANT types
 * and resampling codes, and converts VARIANT values to and from doubles. One code feeds several of
 * these: storage_type and storage_option give how a band is created, transfer_type a GDAL type
 * that differs from storage_type only for code 4, and value_type with cell_bytes how cells sit in
 * a pixel block.
 */
#include "rasters/pixel_types.h"

#include "stelmar/raster.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace host {

bool is_signed_byte(GDALRasterBand& band)
{
    if (band.GetRasterDataType() != GDT_Byte) return false;
    const char* kind = band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    return kind != nullptr && std::strcmp(kind, "SIGNEDBYTE") == 0;
}

LONG pixel_type_of(GDALRasterBand& band)
{
    switch (band.GetRasterDataType()) {
    case GDT_Byte: {
        if (is_signed_byte(band)) return stelmar::pixel_type::s8;
        // Byte bands narrow through NBITS: 1 and 2 have their own types, 3 or 4 map to u4, and a
        // missing, zero or wider value gives u8.
        const char* bits = band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE");
        const int n = bits != nullptr ? std::atoi(bits) : 8;
        if (n == 1) return stelmar::pixel_type::u1;
        if (n == 2) return stelmar::pixel_type::u2;
        if (n > 0 && n <= 4) return stelmar::pixel_type::u4;
        return stelmar::pixel_type::u8;
    }
    case GDT_UInt16: return stelmar::pixel_type::u16;
    case GDT_Int16: return stelmar::pixel_type::s16;
    case GDT_UInt32: return stelmar::pixel_type::u32;
    case GDT_Int32: return stelmar::pixel_type::s32;
    case GDT_Float32: return stelmar::pixel_type::f32;
    case GDT_CInt16: return stelmar::pixel_type::ci16;
    case GDT_CInt32: return stelmar::pixel_type::ci32;
    case GDT_CFloat32: return stelmar::pixel_type::cf32;
    case GDT_CFloat64: return stelmar::pixel_type::cf64;
    // Float64 and any type not listed above fall to f64.
    default: return stelmar::pixel_type::f64;
    }
}

GDALDataType transfer_type(LONG code)
{
    switch (code) {
    // Codes 0 to 3 all move as whole bytes. Code 4 moves as Int16, yet storage_type stores it as
    // Byte, with storage_option adding PIXELTYPE=SIGNEDBYTE, the metadata is_signed_byte reads
    // back. Code 10 and unknown codes take the Float64 default.
    case 0: case 1: case 2: case 3: return GDT_Byte;
    case 4: return GDT_Int16;
    case 5: return GDT_UInt16;
    case 6: return GDT_Int16;
    case 7: return GDT_UInt32;
    case 8: return GDT_Int32;
    case 9: return GDT_Float32;
    case 11: return GDT_CFloat32;
    case 12: return GDT_CFloat64;
    case 13: return GDT_CInt16;
    case 14: return GDT_CInt32;
    default: return GDT_Float64;
    }
}

GDALDataType storage_type(LONG code) { return code == 4 ? GDT_Byte : transfer_type(code); }

std::optional<std::string> storage_option(LONG code)
{
    switch (code) {
    case 0: return "NBITS=1";
    case 1: return "NBITS=2";
    case 2: return "NBITS=4";
    case 4: return "PIXELTYPE=SIGNEDBYTE";
    default: return std::nullopt;
    }
}

VARTYPE value_type(LONG code)
{
    switch (code) {
    case 0: case 1: case 2: case 3: return VT_UI1;
    case 4: return VT_I1;
    case 5: return VT_UI2;
    case 6: return VT_I2;
    case 7: return VT_UI4;
    case 8: return VT_I4;
    case 9: return VT_R4;
    case 10: return VT_R8;
    // Codes 11 and up, which include transfer_type's complex ones, and any unknown code have no
    // VARIANT type; cell_bytes then gives 0 and pixel blocks hold no array.
    default: return VT_EMPTY;
    }
}

int cell_bytes(LONG code)
{
    switch (value_type(code)) {
    case VT_UI1: case VT_I1: return 1;
    case VT_UI2: case VT_I2: return 2;
    case VT_UI4: case VT_I4: case VT_R4: return 4;
    case VT_R8: return 8;
    default: return 0;
    }
}

GDALResampleAlg warp_resampling(LONG code)
{
    static constexpr GDALResampleAlg table[] = {GRA_NearestNeighbour, GRA_Bilinear, GRA_Cubic, GRA_Mode,
                                                GRA_CubicSpline,      GRA_Lanczos,  GRA_Average, GRA_Min,
                                                GRA_Max,              GRA_Med,      GRA_Sum};
    // Codes is_resampling accepts index the table directly; any other falls back to nearest
    // neighbour.
    return is_resampling(code) ? table[code] : GRA_NearestNeighbour;
}

const char* overview_resampling(LONG code)
{
    // Overviews know no min, max, median or sum: those build as nearest.
    static constexpr const char* table[] = {"NEAREST", "BILINEAR", "CUBIC",   "MODE",    "CUBICSPLINE", "LANCZOS",
                                            "AVERAGE", "NEAREST",  "NEAREST", "NEAREST", "NEAREST"};
    return is_resampling(code) ? table[code] : "NEAREST";
}

std::optional<double> number_of(const VARIANT& value)
{
    switch (value.vt) {
    // cVal is a char whose signedness varies by compiler, so the cast keeps a stored 0xFF as -1.
    // Other types, such as VT_BOOL, VT_I8 or VT_BSTR, give no number.
    case VT_I1: return static_cast<signed char>(value.cVal);
    case VT_UI1: return value.bVal;
    case VT_I2: return value.iVal;
    case VT_UI2: return value.uiVal;
    case VT_I4: return value.lVal;
    case VT_UI4: return value.ulVal;
    case VT_R4: return value.fltVal;
    case VT_R8: return value.dblVal;
    default: return std::nullopt;
    }
}

namespace {

template <class T> T clamped(double value)
{
    // NaN becomes 0; integers are clamped into range and then truncated, so as unsigned char 300
    // gives 255, -5 gives 0 and 2.7 gives 2. Floating types convert without clamping.
    if (std::isnan(value)) return T(0);
    if constexpr (std::is_integral_v<T>) {
        value = std::clamp(value, double(std::numeric_limits<T>::lowest()), double(std::numeric_limits<T>::max()));
        return T(value);
    } else {
        return T(value);
    }
}

} // namespace

VARIANT value_variant(LONG code, double value)
{
    VARIANT v;
    VariantInit(&v);
    // An unknown or complex code leaves vt as VT_EMPTY with no value set.
    v.vt = value_type(code);
    switch (v.vt) {
    case VT_UI1: v.bVal = clamped<unsigned char>(value); break;
    case VT_I1: v.cVal = static_cast<char>(clamped<signed char>(value)); break;
    case VT_UI2: v.uiVal = clamped<unsigned short>(value); break;
    case VT_I2: v.iVal = clamped<short>(value); break;
    case VT_UI4: v.ulVal = clamped<unsigned int>(value); break;
    case VT_I4: v.lVal = clamped<int>(value); break;
    case VT_R4: v.fltVal = static_cast<float>(value); break;
    case VT_R8: v.dblVal = value; break;
    default: break;
    }
    return v;
}

} // namespace host
