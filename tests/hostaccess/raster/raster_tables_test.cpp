// The name tables and code lookups of rasters: mosaic methods and operators,
// formats by extension, pixel value types, NoData conversions, CACHE tiles.
#include "raster/mosaic_names.h"
#include "raster/pixel_vartypes.h"
#include "raster/raster_formats.h"
#include "raster/raster_makers.h"
#include "raster/raster_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tess {
namespace {

TEST(mosaic_names, methods_and_operators_match_exactly)
{
    // Method names must match exactly, including letter case; a different case, an empty text and
    // a null pointer all give -1.
    EXPECT_EQ(mosaic_method_index(u"NorthWest"), 6);
    EXPECT_EQ(mosaic_method_index(u"Northwest"), -1);
    EXPECT_EQ(mosaic_method_index(u""), -1);
    EXPECT_EQ(mosaic_method_index(nullptr), -1);
    EXPECT_EQ(mosaic_method_name(7), u"Seamline");
    // Names run only up to code 7; 8 and -1 throw std::out_of_range rather than falling back.
    EXPECT_THROW(mosaic_method_name(8), std::out_of_range);
    EXPECT_THROW(mosaic_method_name(-1), std::out_of_range);
    EXPECT_EQ(mosaic_operator_code(u"Custom"), 64);
    EXPECT_EQ(mosaic_operator_code(u"custom"), -1);
    EXPECT_EQ(mosaic_operator_entry(64).name, u"Custom");
    // Unlike method names, operator codes with no entry fall back to First instead of throwing: 8,
    // 63 and 65 on either side of 64, 0 and -1.
    for (const int32_t code : {0, 8, 63, 65, -1}) EXPECT_EQ(mosaic_operator_entry(code).name, u"First") << code;
}

TEST(raster_formats, extensions_name_formats_ignoring_case)
{
    // An empty extension names GRID; letter case is ignored, and .crf and .cache both name CACHE.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u"GRID"},       {u".TIF", u"TIFF"}, {u".tiff", u"TIFF"},   {u".Jp2", u"JPEG2000"},
        {u".img", u"IMAGINE Image"}, {u".crf", u"CACHE"}, {u".cache", u"CACHE"}, {u".bmp", u"BMP"},
        {u".Bil", u"BIL"},   {u".xyz", u"XYZ"},  {u".mrf", u"MRF"},     {u".jpg", u"JPEG"}};
    for (const auto& [extension, format] : cases)
        EXPECT_EQ(raster_format_for_extension(extension), format) << winc::utf16_to_utf8(extension);
}

TEST(raster_creation, cache_tiles_and_packet_sizes)
{
    // The tile grows with the larger side, 256 for 128 by 128 and 8192 for 8192 by 128, while the
    // packet count falls from 16 to 4 to 0.
    EXPECT_EQ(cache_tile_size(128, 128), 256);
    EXPECT_EQ(packet_size_text(256), u"PACKETSIZE=16");
    EXPECT_EQ(cache_tile_size(512, 1024), 1024);
    EXPECT_EQ(packet_size_text(1024), u"PACKETSIZE=4");
    EXPECT_EQ(cache_tile_size(8192, 128), 8192);
    EXPECT_EQ(packet_size_text(8192), u"PACKETSIZE=0");
}

TEST(pixel_vartypes, codes_give_the_value_types_and_plane_kinds)
{
    EXPECT_EQ(pixel_vartype(2), VT_UI1);
    EXPECT_EQ(pixel_vartype(4), VT_I1);
    EXPECT_EQ(pixel_vartype(7), VT_UI4);
    // Codes 11, 12 and -1 have no value type and give VT_EMPTY, which plane_kind_of then rejects.
    EXPECT_EQ(pixel_vartype(11), VT_EMPTY);
    EXPECT_EQ(pixel_vartype(12), VT_EMPTY);
    EXPECT_EQ(pixel_vartype(-1), VT_EMPTY);
    EXPECT_FALSE(plane_kind_of(VT_EMPTY));
    EXPECT_EQ(plane_kind_of(VT_UI2), plane_kind::bits16);
}

// Builds a VT_I4 or a floating VARIANT; for VT_I4 the double is truncated to int32_t, so the VT_I4
// rows use whole numbers.
VARIANT number(VARTYPE type, double value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    if (type == VT_I4) v.lVal = int32_t(value);
    else v.dblVal = value;
    return v;
}

TEST(nodata_conversion, values_are_clamped_into_the_rasters_type)
{
    constexpr double largest_float = 3.4028234663852886e38;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        VARTYPE from;
        double value;
        VARTYPE to;
        double expected;
    };
    // Each row converts value of type from into type to, reads the result through the member for
    // to and compares it as a double: 300 into VT_I1 gives 127, 70000 into VT_UI2 gives 65535, and
    // -9.7 into VT_I1 gives -9, the fraction dropped toward zero.
    const row rows[] = {
        {VT_R8, -1, VT_UI1, 255},         {VT_I4, 300, VT_I1, 127},      {VT_I4, -129, VT_I1, 127},
        {VT_R8, -9.7, VT_I1, -9},         {VT_R8, 1e40, VT_R4, largest_float}, {VT_R8, -1e40, VT_R4, largest_float},
        {VT_R8, -9.5, VT_R4, -9.5},       {VT_R8, 0.0, VT_R4, 0.0},      {VT_I4, 70000, VT_UI2, 65535},
        {VT_R8, -32768.5, VT_I2, 32767},  {VT_R8, 3e9, VT_I4, 2147483647}, {VT_R8, nan, VT_I4, -2147483648.0},
        {VT_R8, nan, VT_UI1, 0},          {VT_I4, 5, VT_R8, 5},
    };
    for (const row& r : rows) {
        VARIANT out;
        ASSERT_TRUE(nodata_for_type(number(r.from, r.value), r.to, out)) << r.value;
        ASSERT_EQ(out.vt, r.to);
        double got = 0;
        switch (r.to) {
        case VT_UI1: got = out.bVal; break;
        case VT_I1: got = static_cast<signed char>(out.cVal); break;
        case VT_UI2: got = out.uiVal; break;
        case VT_I2: got = out.iVal; break;
        case VT_I4: got = out.lVal; break;
        case VT_R4: got = out.fltVal; break;
        default: got = out.dblVal; break;
        }
        EXPECT_EQ(got, r.expected) << r.value << " to type " << r.to;
    }
    VARIANT out;
    // NaN into VT_R4 stays NaN; it is checked here because EXPECT_EQ on a table row would fail on
    // NaN != NaN.
    EXPECT_TRUE(std::isnan([&] { nodata_for_type(number(VT_R8, nan), VT_R4, out); return double(out.fltVal); }()));
    CComVariant text(u"1");
    // A text source and a VT_EMPTY target type are both refused.
    EXPECT_FALSE(nodata_for_type(text, VT_I2, out));
    EXPECT_FALSE(nodata_for_type(number(VT_I4, 1), VT_EMPTY, out));
}

} // namespace
} // namespace tess
