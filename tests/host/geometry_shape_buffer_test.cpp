// Shape buffers: what export writes, import reads back exactly, for every
// geometry type with and without Z and M, empty, multipart and curved.
#include "geometry_test_support.h"

#include <cpl_conv.h>
#include <ogr_api.h>

#include <cmath>
#include <limits>

// GDAL exports its own writer of shapefile records without a header; the
// plain XY records of this host have the same layout, so it serves as an
// independent check of those.
OGRErr OGRWriteToShapeBin(const OGRGeometry* poGeom, GByte** pabyShape, int* pnBytes);

namespace {

using namespace geometry_test;
namespace flags = stelmar::shape_buffer_flags;

// Exact output keeps arcs as arcs and writes missing Z or M as NaN, so two exports can be compared
// byte for byte.
constexpr LONG exact = 1089;   // little_endian | true_nans | keep_curves
// Densified output replaces arcs with line segments; densify and keep_curves together are refused,
// as flags_are_checked shows.
constexpr LONG densified = 69; // little_endian | densify | true_nans
// With these import flags the target keeps its own Z and M awareness, as
// import_with_kept_awareness_fills_and_drops_values shows.
constexpr LONG import_flags = 3;
const double nan = std::numeric_limits<double>::quiet_NaN();

// type is the code passed to make_empty; in the table points use 1, multipoints 2, lines and
// curves 3, and polygons and surfaces 4.
struct round_trip_case {
    const char* wkt;
    LONG type;
};

const round_trip_case round_trip_cases[] = {
    {"POINT (1 2)", 1},
    {"POINT Z (1 2 3)", 1},
    {"POINT M (1 2 4)", 1},
    {"POINT ZM (1 2 3 4)", 1},
    {"POINT EMPTY", 1},
    {"POINT ZM EMPTY", 1},
    {"MULTIPOINT ((1 2),(3 4))", 2},
    {"MULTIPOINT Z ((1 2 3),(3 4 5))", 2},
    {"MULTIPOINT M ((1 2 3),(3 4 5))", 2},
    {"MULTIPOINT ZM ((1 2 3 4),(3 4 5 6))", 2},
    {"MULTIPOINT EMPTY", 2},
    {"LINESTRING (0 0,1 1,2 0)", 3},
    {"MULTILINESTRING ((0 0,1 1),(5 5,6 6,7 5))", 3},
    {"MULTILINESTRING Z ((0 0 1,1 1 2),(5 5 3,6 6 4))", 3},
    {"MULTILINESTRING M ((0 0 1,1 1 2),(5 5 3,6 6 4))", 3},
    {"MULTILINESTRING ZM ((0 0 1 9,1 1 2 8),(5 5 3 7,6 6 4 6))", 3},
    {"MULTILINESTRING Z EMPTY", 3},
    {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))", 4},
    {"MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5),(5.2 5.2,5.4 5.2,5.4 5.4,5.2 5.2)))", 4},
    {"POLYGON ZM ((0 0 1 2,0 1 1 2,1 1 1 2,1 0 1 2,0 0 1 2))", 4},
    {"POLYGON M EMPTY", 4},
    {"COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0),(3 0,4 0))", 3},
    {"MULTICURVE (CIRCULARSTRING Z (0 0 1,1 1 2,2 0 3),(5 5 1,6 6 1))", 3},
    {"CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0),(2 0,0 0)))", 4},
    {"MULTISURFACE (CURVEPOLYGON (CIRCULARSTRING M (0 0 1,2 0 2,0 0 3)),((5 5,5 6,6 6,5 5)))", 4},
    // Whole circles as the second polygon and as a hole.
    {"MULTISURFACE (((0 0,0 10,10 10,10 0,0 0)),CURVEPOLYGON (CIRCULARSTRING (20 0,22 0,20 0)))", 4},
    {"CURVEPOLYGON ((0 0,0 10,10 10,10 0,0 0),CIRCULARSTRING (4 5,6 5,4 5))", 4},
};

// Lets gtest print a failing case as its WKT instead of as raw struct bytes.
void PrintTo(const round_trip_case& c, std::ostream* out) { *out << c.wkt; }

// Each parameterised case runs in its own COM apartment through com_test.
class shape_buffer_round_trip : public com_test, public ::testing::WithParamInterface<round_trip_case> {};

TEST_P(shape_buffer_round_trip, export_then_import_gives_the_same_bytes)
{
    const auto& c = GetParam();
    CComPtr<stelmar::geometry> original = make(c.wkt);
    ASSERT_NE(original, nullptr);
    // This record is the reference that every later exact export must match byte for byte.
    const bytes first = shape_buffer(original, exact);
    const bool has_z = z_aware(original), has_m = m_aware(original);

    // As the writer does: an empty geometry of the field's awareness, flags 3.
    CComPtr<stelmar::geometry> kept = make_empty(c.type, has_z, has_m);
    ASSERT_EQ(import(kept, import_flags, first), S_OK) << error_text();
    EXPECT_EQ(shape_buffer(kept, exact), first) << c.wkt << " read back as " << wkt_of(kept);
    // And it is the same geometry, not merely the same bytes twice.
    const OGRGeometry* was = host::ogr_geometry(original);
    const OGRGeometry* is = host::ogr_geometry(kept);
    EXPECT_EQ(was->IsEmpty(), is->IsEmpty());
    // Two empty geometries have nothing more to compare.
    if (was->IsEmpty()) {
    } else if (!was->hasCurveGeometry(TRUE)) {
        // Mutual Within is used as equality because export may reverse rings and change their
        // start, so the original and the copy can differ in vertex order.
        EXPECT_TRUE(was->Within(is) && is->Within(was)) << c.wkt << " read back as " << wkt_of(kept);
    } else if (c.type == 3) {
        // Both curved lines are linearised with the same defaults, so Equals passes only if the
        // arcs come back with the same defining points.
        std::unique_ptr<OGRGeometry> a(was->getLinearGeometry()), b(is->getLinearGeometry());
        EXPECT_TRUE(a->Equals(b.get())) << c.wkt << " read back as " << wkt_of(kept);
    } else {
        // A whole circle comes back as two halves, so the linear forms
        // differ slightly; the area must not.
        std::unique_ptr<OGRGeometry> difference(was->SymDifference(is));
        ASSERT_NE(difference, nullptr);
        EXPECT_LT(OGR_G_Area(OGRGeometry::ToHandle(difference.get())), was->toMultiSurface()->get_Area() * 1e-3)
            << c.wkt << " read back as " << wkt_of(kept);
    }

    // Awareness taken from the record: the same again into a plain geometry.
    CComPtr<stelmar::geometry> plain = make_empty(c.type, false, false);
    // With little_endian alone, awareness comes from the record, so even a plain target must
    // re-export the same bytes.
    ASSERT_EQ(import(plain, flags::little_endian, first), S_OK) << error_text();
    EXPECT_EQ(shape_buffer(plain, exact), first);

    // Densified output round-trips as well (it has no curves left).
    const bytes linear = shape_buffer(original, densified);
    CComPtr<stelmar::geometry> again = make_empty(c.type, has_z, has_m);
    // The densified record has no curve section, so it can be imported and re-exported densified
    // without change.
    ASSERT_EQ(import(again, import_flags, linear), S_OK) << error_text();
    EXPECT_EQ(shape_buffer(again, densified), linear);
}

INSTANTIATE_TEST_SUITE_P(every_type, shape_buffer_round_trip, ::testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return case_name(info.index, info.param.wkt); });

TEST_F(com_test, shape_buffer_layout_of_a_two_part_polyline_with_z)
{
    // The first part has 2 points and the second has 3, so there are 5 points in total.
    const bytes b = shape_buffer(make("MULTILINESTRING Z ((0 0 1,1 2 2),(5 5 -3,6 7 4,8 1 5))"), exact);
    record_reader r(b);
    EXPECT_EQ(r.u32(), 0x80000003u); // polyline, has Z
    // The box spans all five XY pairs: x from 0 to 8 and y from 0 to 7.
    EXPECT_EQ(r.f64(), 0);           // xmin ymin xmax ymax
    EXPECT_EQ(r.f64(), 0);
    EXPECT_EQ(r.f64(), 8);
    EXPECT_EQ(r.f64(), 7);
    EXPECT_EQ(r.i32(), 2); // parts
    EXPECT_EQ(r.i32(), 5); // points
    // The part start indices are 0, and 2 because the first part holds two points.
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 2);
    const double xy[] = {0, 0, 1, 2, 5, 5, 6, 7, 8, 1};
    // All XY pairs come in one block before any Z values.
    for (double v : xy) EXPECT_EQ(r.f64(), v);
    EXPECT_EQ(r.f64(), -3); // z range, then the values
    EXPECT_EQ(r.f64(), 5);
    for (double v : {1, 2, -3, 4, 5}) EXPECT_EQ(r.f64(), v);
    // Nothing follows the Z values: the geometry has no M, so there is no M block.
    EXPECT_EQ(r.left(), 0u);
}

TEST_F(com_test, shape_buffer_layout_of_points_and_curves)
{
    {
        record_reader r(shape_buffer(make("POINT ZM (1 2 3 4)"), exact));
        EXPECT_EQ(r.u32(), 0xC0000001u);
        // A point record has no box or counts, only x, y, z and m.
        for (double v : {1, 2, 3, 4}) EXPECT_EQ(r.f64(), v);
        EXPECT_EQ(r.left(), 0u);
    }
    {
        // The empty point keeps its type and awareness: NaN coordinates.
        record_reader r(shape_buffer(make_empty(1, false, true), exact));
        EXPECT_EQ(r.u32(), 0x40000001u);
        // Three NaNs: x, y and the m slot the awareness calls for.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(r.f64()));
        EXPECT_EQ(r.left(), 0u);
    }
    {
        const char* wkt = "COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0))";
        CComPtr<stelmar::geometry> g = make(wkt);
        record_reader r(shape_buffer(g, exact));
        EXPECT_EQ(r.u32(), 0x20000003u); // polyline with curves
        // The bounding box is skipped.
        for (int i = 0; i < 4; ++i) r.f64();
        EXPECT_EQ(r.i32(), 1);
        EXPECT_EQ(r.i32(), 3); // the arc's end points are vertices
        EXPECT_EQ(r.i32(), 0);
        for (double v : {0, 0, 1, 0, 3, 0}) EXPECT_EQ(r.f64(), v);
        // The curve section follows the points: a curve count, then for each curve its start
        // vertex, a kind code, and the arc's point.
        EXPECT_EQ(r.i32(), 1); // one curve: from vertex 1, a circular arc through (2 1)
        EXPECT_EQ(r.i32(), 1);
        EXPECT_EQ(r.i32(), 1);
        EXPECT_EQ(r.f64(), 2);
        EXPECT_EQ(r.f64(), 1);
        // The curve is plain XY, so no Z or M sections follow.
        EXPECT_EQ(r.left(), 0u);

        const bytes linear = shape_buffer(g, densified);
        record_reader d(linear);
        // Type 3 without the high bits is a plain polyline, since densifying removed the arc.
        EXPECT_EQ(d.u32(), 3u) << "densified output has no curves";
        for (int i = 0; i < 4; ++i) d.f64();
        EXPECT_EQ(d.i32(), 1);
        // This i32 is the point count of the single part.
        EXPECT_GT(d.i32(), 10) << "the half circle became many segments";
    }
}

TEST_F(com_test, polygon_rings_are_written_outer_clockwise_and_holes_counter_clockwise)
{
    // Counter-clockwise outer ring and clockwise hole as given.
    CComPtr<stelmar::geometry> g = make("POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))");
    // The record is read in the polyline layout: type, box, part and point counts, part starts,
    // then 10 XY pairs.
    record_reader r(shape_buffer(g, exact));
    r.u32();
    for (int i = 0; i < 4; ++i) r.f64();
    ASSERT_EQ(r.i32(), 2);
    ASSERT_EQ(r.i32(), 10);
    // The part starts, 0 and 5, are skipped.
    r.i32();
    r.i32();
    std::vector<double> xy;
    for (int i = 0; i < 20; ++i) xy.push_back(r.f64());
    // The outer ring comes out reversed to clockwise from the same first vertex, and the hole
    // reversed to counter-clockwise.
    const std::vector<double> expected = {0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2};
    EXPECT_EQ(xy, expected);
}

TEST_F(com_test, plain_records_match_gdals_shapefile_records)
{
    // Only plain XY cases are used, because GDAL's writer shares the layout only for those
    // records.
    for (const char* wkt : {"POINT (1 2)", "MULTIPOINT ((1 2),(3 4))", "MULTILINESTRING ((0 0,1 1),(5 5,6 6,7 5))",
                            "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"}) {
        GByte* theirs = nullptr;
        int size = 0;
        auto shape = ogr(wkt);
        ASSERT_EQ(OGRWriteToShapeBin(shape.get(), &theirs, &size), OGRERR_NONE);
        const bytes expected(theirs, theirs + size);
        // GDAL allocated the buffer, so it is freed with CPLFree once copied, before the
        // comparison can fail.
        CPLFree(theirs);
        EXPECT_EQ(shape_buffer(make(wkt), exact), expected) << wkt;
    }
}

TEST_F(com_test, missing_z_and_m_are_nan_with_true_nans_and_no_data_without)
{
    CComPtr<stelmar::geometry> g = make("POINT ZM (1 2 3 4)");
    CComQIPtr<stelmar::point> p(g);
    // Both Z and M of a ZM point are set to NaN.
    ASSERT_EQ(p->put_z(nan), S_OK);
    ASSERT_EQ(p->put_m(nan), S_OK);
    {
        record_reader r(shape_buffer(g, exact));
        r.u32();
        r.f64();
        r.f64();
        // With true_nans in the flags, the NaN values are written as NaN.
        EXPECT_TRUE(std::isnan(r.f64()));
        EXPECT_TRUE(std::isnan(r.f64()));
    }
    // Without true_nans, NaN values are written as no-data values instead.
    const bytes no_data = shape_buffer(g, flags::little_endian);
    record_reader r(no_data);
    r.u32();
    r.f64();
    r.f64();
    EXPECT_EQ(r.f64(), 0);
    // Shape records treat an M below -1e38 as no data, which is why this value reads back as NaN
    // below.
    EXPECT_EQ(r.f64(), -1e39);
    // The no-data m reads back as NaN.
    CComPtr<stelmar::geometry> back = make_empty(1, true, true);
    ASSERT_EQ(import(back, import_flags, no_data), S_OK);
    double m = 0;
    CComQIPtr<stelmar::point>(back)->get_m(&m);
    EXPECT_TRUE(std::isnan(m));
}

TEST_F(com_test, import_with_kept_awareness_fills_and_drops_values)
{
    const bytes xy = shape_buffer(make("POINT (1 2)"), exact);
    CComPtr<stelmar::geometry> zm = make_empty(1, true, true);
    ASSERT_EQ(import(zm, import_flags, xy), S_OK);
    // An XY record imported into a ZM target keeps ZM and fills both with NaN.
    EXPECT_EQ(wkt_of(zm), "POINT ZM (1 2 nan nan)");

    const bytes with_z = shape_buffer(make("LINESTRING Z (0 0 5,1 1 6)"), exact);
    CComPtr<stelmar::geometry> plain = make_empty(3, false, false);
    ASSERT_EQ(import(plain, import_flags, with_z), S_OK);
    // A Z record imported into a plain target drops Z, and the single line is held as a
    // multilinestring.
    EXPECT_EQ(wkt_of(plain), "MULTILINESTRING ((0 0,1 1))");
}

TEST_F(com_test, a_null_shape_record_empties_any_geometry)
{
    // The record is only the 4-byte type 0, with no box or coordinates.
    const bytes null_shape = record_writer().u32(0).done();
    for (LONG type : {1, 2, 3, 4}) {
        CComPtr<stelmar::geometry> g = make_empty(type, true, false);
        // g is first filled with a Z geometry of its own type, so that emptying it is observable.
        ASSERT_EQ(import(g, import_flags, shape_buffer(make(type == 1   ? "POINT Z (1 2 3)"
                                                            : type == 2 ? "MULTIPOINT Z ((1 2 3))"
                                                            : type == 3 ? "LINESTRING Z (0 0 0,1 1 1)"
                                                                        : "POLYGON Z ((0 0 0,0 1 0,1 1 0,0 0 0))"),
                                                       exact)),
                  S_OK);
        ASSERT_EQ(import(g, import_flags, null_shape), S_OK) << error_text();
        EXPECT_TRUE(is_empty(g));
        EXPECT_TRUE(z_aware(g)) << "awareness kept";
    }
}

// Records that are not shape buffers of the geometry: refused with a text,
// and the geometry keeps what it had.
TEST_F(com_test, bad_records_are_refused_and_change_nothing)
{
    // The offsets used below follow the polyline layout: type at 0, box at bytes 4 to 35, part
    // count at 36, point count at 40, and part starts at 44 and 48.
    const bytes line = shape_buffer(make("MULTILINESTRING ((0 0,1 1),(5 5,6 6))"), exact);
    // Copies the record and overwrites one 32-bit value at a byte offset, in the machine's byte
    // order.
    auto with = [&](std::size_t at, int32_t value) {
        bytes b = line;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    // A polygon record, type 5, whose only ring runs 0 0, 0 1, 1 1 and never returns to its start.
    const bytes open_ring = record_writer()
                                .u32(5)
                                .f64(0).f64(0).f64(1).f64(1)
                                .i32(1).i32(3).i32(0)
                                .f64(0).f64(0).f64(0).f64(1).f64(1).f64(1)
                                .done();
    const struct {
        const char* what;
        bytes record;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {3, 0, 0}},
        {"unknown type", with(0, 7)},
        {"unknown type bits", with(0, 0x10000003)},
        {"a polygon record", with(0, 5)},
        {"truncated", bytes(line.begin(), line.end() - 1)},
        {"trailing bytes", [&] { bytes b = line; b.push_back(0); return b; }()},
        {"negative part count", with(36, -1)},
        {"more points than bytes", with(40, 1000000000)},
        {"first part not at 0", with(44, 1)},
        {"parts out of order", with(48, 0)},
        {"curve bit without curves", with(0, 0x20000003)},
        {"a null shape with bits", record_writer().u32(0x80000000u).done()},
    };
    // g holds content unlike any case, so unchanged bytes prove that a refused import left it
    // untouched.
    CComPtr<stelmar::geometry> g = make("MULTILINESTRING ((9 9,8 8))");
    const bytes before = shape_buffer(g, exact);
    for (const auto& c : cases) {
        // Every bad record must give E_INVALIDARG specifically, not just any failure.
        EXPECT_EQ(import(g, import_flags, c.record), E_INVALIDARG) << c.what;
        EXPECT_NE(error_text(), "<none>") << c.what;
        EXPECT_EQ(shape_buffer(g, exact), before) << c.what;
    }
    CComPtr<stelmar::geometry> polygon = make_empty(4, false, false);
    EXPECT_EQ(import(polygon, import_flags, open_ring), E_INVALIDARG);
    // The error text is checked word for word, including the ring index.
    EXPECT_EQ(error_text(), "ring 0 is not closed");
    CComPtr<stelmar::geometry> point = make_empty(1, false, false);
    // A well-formed polyline record is still refused by a point, because the types differ.
    EXPECT_EQ(import(point, import_flags, line), E_INVALIDARG);
    EXPECT_EQ(error_text(), "the shape buffer holds a polyline, not a point");
}

TEST_F(com_test, flags_are_checked)
{
    CComPtr<stelmar::geometry> g = make("LINESTRING (0 0,1 1)");
    CComQIPtr<stelmar::shape_buffer> io(g);
    LONG size = 0;
    EXPECT_EQ(io->get_shape_buffer_size(8, &size), E_INVALIDARG);
    EXPECT_EQ(io->get_shape_buffer_size(flags::densify | flags::keep_curves, &size), E_INVALIDARG);
    // Neither refused call wrote to size.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(io->get_shape_buffer_size(0, &size), S_OK) << "no flags: exact, NaN as no data";
    // The buffer is one byte short of the size just reported.
    bytes room(std::size_t(size) - 1);
    LONG given = LONG(room.size());
    EXPECT_EQ(io->export_shape_buffer(0, &given, room.data()), E_INVALIDARG) << "too little room";
    // On refusal the given length is left as it was.
    EXPECT_EQ(given, LONG(room.size()));
    const bytes b = shape_buffer(g, exact);
    EXPECT_EQ(io->import_shape_buffer(16, LONG(b.size()), b.data()), E_INVALIDARG);
    // A negative length is refused as an argument; null data with a positive length gives
    // E_POINTER instead.
    EXPECT_EQ(io->import_shape_buffer(3, -1, b.data()), E_INVALIDARG);
    EXPECT_EQ(io->import_shape_buffer(3, 4, nullptr), E_POINTER);
}

} // namespace
