// Simplicity, simplification, the non-linear test and densification.
#include "geometry_test_support.h"

namespace {

using namespace geometry_test;

TEST(geometry_topology, is_simple_by_type)
{
    const struct {
        const char* wkt;
        bool simple;
    } cases[] = {
        {"POINT (1 1)", true},
        {"POINT EMPTY", true},
        {"MULTIPOINT ((0 0),(1 1))", true},
        {"MULTIPOINT ((0 0),(1 1),(0 0))", false},
        {"LINESTRING (0 0,1 1,2 0)", true},
        {"LINESTRING (0 0,2 2,2 0,0 2)", false},        // crosses itself
        {"POLYGON ((0 0,0 2,2 2,2 0,0 0))", true},
        {"POLYGON ((0 0,2 2,2 0,0 2,0 0))", false},     // a bow tie
        {"MULTIPOLYGON EMPTY", true},
        {"CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))", true},
    };
    // is_simple requires S_OK and a real VARIANT_BOOL for every case.
    for (const auto& c : cases) EXPECT_EQ(is_simple(make(c.wkt)), c.simple) << c.wkt;
}

TEST(geometry_topology, simplify_makes_what_it_can_simple)
{
    // The edges cross at (1 1), so the repair gives two triangles of area 1 each, 2 in total.
    CComPtr<stelmar::geometry> bow_tie = make("POLYGON ZM ((0 0 1 1,2 2 1 1,2 0 1 1,0 2 1 1,0 0 1 1))");
    ASSERT_EQ(CComQIPtr<stelmar::topological_operator>(bow_tie)->simplify(), S_OK) << error_text();
    EXPECT_TRUE(is_simple(bow_tie));
    EXPECT_TRUE(z_aware(bow_tie));
    EXPECT_TRUE(m_aware(bow_tie)) << "awareness survives the repair";
    EXPECT_DOUBLE_EQ(host::ogr_geometry(bow_tie)->toMultiPolygon()->get_Area(), 2.0);

    CComPtr<stelmar::geometry> points = make("MULTIPOINT ((0 0),(1 1),(0 0))");
    ASSERT_EQ(CComQIPtr<stelmar::topological_operator>(points)->simplify(), S_OK);
    // The duplicate (0 0) is removed, and the remaining points keep their order.
    EXPECT_EQ(wkt_of(points), "MULTIPOINT ((0 0),(1 1))");

    CComPtr<stelmar::geometry> line = make("MULTILINESTRING ((0 0,0 0,1 1,1 1),(5 5,5 5))");
    ASSERT_EQ(CComQIPtr<stelmar::topological_operator>(line)->simplify(), S_OK);
    // Repeated vertices are dropped; the second part collapses to a single point and disappears.
    EXPECT_EQ(wkt_of(line), "MULTILINESTRING ((0 0,1 1))");

    // A simple geometry is left exactly as it was.
    const char* square = "POLYGON ((0 0,2 0,2 2,0 2,0 0))";
    CComPtr<stelmar::geometry> valid = make(square);
    // WKB is compared, so even the vertex order and ring start must be unchanged.
    const bytes before = wkb(valid);
    ASSERT_EQ(CComQIPtr<stelmar::topological_operator>(valid)->simplify(), S_OK);
    EXPECT_EQ(wkb(valid), before);
}

TEST(geometry_topology, non_linear_segments_and_densify)
{
    CComPtr<stelmar::geometry> curved = make("COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0))");
    CComQIPtr<stelmar::segment_collection> segments(curved);
    ASSERT_NE(segments, nullptr);
    EXPECT_TRUE(read_bool([&](VARIANT_BOOL* v) { return segments->get_has_non_linear_segments(v); }));
    ASSERT_EQ(CComQIPtr<stelmar::curve>(curved)->densify(-1, 0), S_OK);
    EXPECT_FALSE(read_bool([&](VARIANT_BOOL* v) { return segments->get_has_non_linear_segments(v); }));
    const OGRGeometry* linear = host::ogr_geometry(curved);
    // Once densified, the compound curve is held as a multilinestring.
    EXPECT_EQ(wkbFlatten(linear->getGeometryType()), wkbMultiLineString);
    EXPECT_GT(linear->toMultiLineString()->getGeometryRef(0)->getNumPoints(), 10);

    // A straight line stays as it is, or is split at the length given.
    CComPtr<stelmar::geometry> straight = make("LINESTRING (0 0,10 0)");
    ASSERT_EQ(CComQIPtr<stelmar::curve>(straight)->densify(-1, 0), S_OK);
    EXPECT_EQ(wkt_of(straight), "MULTILINESTRING ((0 0,10 0))");
    ASSERT_EQ(CComQIPtr<stelmar::curve>(straight)->densify(4, 0), S_OK);
    // Splitting the 10-long line into pieces no longer than 4 needs three segments, which means
    // four points.
    EXPECT_EQ(host::ogr_geometry(straight)->toMultiLineString()->getGeometryRef(0)->getNumPoints(), 4);

    CComPtr<stelmar::geometry> circle = make("CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))");
    ASSERT_EQ(CComQIPtr<stelmar::curve>(circle)->densify(-1, 0), S_OK);
    EXPECT_EQ(wkbFlatten(host::ogr_geometry(circle)->getGeometryType()), wkbMultiPolygon);
    // The circle from (0 0) through (2 0) has radius 1, so its area is π; the 0.01 tolerance
    // covers the chords' loss.
    EXPECT_NEAR(host::ogr_geometry(circle)->toMultiPolygon()->get_Area(), 3.14159, 0.01);
}

} // namespace
