// WKB of host geometries: ISO, little-endian, the simple type whenever one
// member holds the geometry.
#include "geometry_test_support.h"

namespace {

using namespace geometry_test;

struct wkb_case {
    const char* given;
    const char* written; // what the WKB must decode to
};

// written differs from given where a one-member multi becomes its simple type, a lone circular
// string becomes a compound curve, and empty multilines and multipolygons become simple empties;
// an empty multipoint stays as it is.
const wkb_case wkb_cases[] = {
    {"POINT (1 2)", "POINT (1 2)"},
    {"POINT ZM (1 2 3 4)", "POINT ZM (1 2 3 4)"},
    {"POINT Z (-1.5 1e300 -0)", "POINT Z (-1.5 1e300 -0)"},
    {"POINT M (0.1 -2 7)", "POINT M (0.1 -2 7)"},
    {"MULTIPOINT ((1 2))", "MULTIPOINT ((1 2))"},
    {"MULTIPOINT M ((1 2 3),(4 5 6))", "MULTIPOINT M ((1 2 3),(4 5 6))"},
    {"LINESTRING Z (0 0 1,1 1 2)", "LINESTRING Z (0 0 1,1 1 2)"},
    {"MULTILINESTRING ((0 0,1 1))", "LINESTRING (0 0,1 1)"},
    {"MULTILINESTRING ((0 0,1 1),(2 2,3 3))", "MULTILINESTRING ((0 0,1 1),(2 2,3 3))"},
    {"MULTIPOLYGON (((0 0,0 1,1 1,0 0)))", "POLYGON ((0 0,0 1,1 1,0 0))"},
    {"MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))", "MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))"},
    {"CIRCULARSTRING (0 0,1 1,2 0)", "COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0))"},
    {"MULTICURVE ((0 0,1 1),COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0)))",
     "MULTICURVE ((0 0,1 1),COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0)))"},
    {"CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))", "CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))"},
    {"MULTILINESTRING EMPTY", "LINESTRING EMPTY"},
    {"MULTIPOLYGON Z EMPTY", "POLYGON Z EMPTY"},
    {"MULTIPOINT EMPTY", "MULTIPOINT EMPTY"},
};

TEST(geometry_wkb, each_type_is_written_as_iso_wkb)
{
    // Compared with GDAL's ISO little-endian WKB of the written form, not of the given one.
    for (const auto& c : wkb_cases) EXPECT_EQ(wkb(make(c.given)), ogr_wkb(c.written)) << c.given;
}

// The empty WKB the column builders write for missing geometries, so that
// an empty host geometry gives the same bytes.
TEST(geometry_wkb, empty_geometries_give_the_builders_empty_wkb)
{
    const bytes point = {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    const bytes multipoint = {0x01, 0x04, 0, 0, 0, 0, 0, 0, 0};
    const bytes line = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0};
    const bytes polygon = {0x01, 0x03, 0, 0, 0, 0, 0, 0, 0};
    // These are exact byte expectations for empty geometries without Z or M, one per make_empty
    // type code.
    EXPECT_EQ(wkb(make_empty(1, false, false)), point);
    EXPECT_EQ(wkb(make_empty(2, false, false)), multipoint);
    EXPECT_EQ(wkb(make_empty(3, false, false)), line);
    EXPECT_EQ(wkb(make_empty(4, false, false)), polygon);
    // With Z and M the ISO codes and NaN for every coordinate.
    const bytes zm = wkb(make_empty(1, true, true));
    // ISO WKB of a point is 1 order byte, a 4-byte type and four doubles: 1 + 4 + 32 = 37.
    ASSERT_EQ(zm.size(), 37u);
    // The type code is read little-endian from bytes 1 and 2.
    EXPECT_EQ(zm[1] + 256 * zm[2], 3001);
}

TEST(geometry_wkb, too_little_room_is_refused)
{
    CComPtr<stelmar::geometry> g = make("LINESTRING (0 0,1 1)");
    CComQIPtr<stelmar::wkb_export> io(g);
    // The buffer is filled with 0xAB so that any partial write would show.
    bytes room(20, 0xAB);
    LONG given = LONG(room.size());
    // A two-point line needs 1 + 4 + 4 + 2 × 16 = 41 bytes of WKB, so 20 is too few.
    EXPECT_EQ(io->export_wkb(&given, room.data()), E_INVALIDARG);
    EXPECT_EQ(given, 20);
    EXPECT_EQ(room, bytes(20, 0xAB));
    // A null length pointer gives E_POINTER, and so does a null size out parameter.
    EXPECT_EQ(io->export_wkb(nullptr, room.data()), E_POINTER);
    EXPECT_EQ(io->get_wkb_size(nullptr), E_POINTER);
}

} // namespace
