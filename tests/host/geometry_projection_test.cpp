// Assigning and projecting spatial references.
#include "geometry_test_support.h"

#include <ogr_spatialref.h>

namespace {

using namespace geometry_test;

TEST(geometry_projection, projects_in_place_into_the_output_reference)
{
    // Both references are built from EPSG codes, and the pointers are kept so later checks can
    // compare by identity rather than by content.
    CComPtr<stelmar::spatial_reference> wgs84 = reference(4326), mercator = reference(3857);
    CComPtr<stelmar::geometry> g = make("LINESTRING Z (10 50 7,11 51 8)", wgs84);
    // project changes g itself and returns S_OK; the error text is streamed only if the assertion
    // fails.
    ASSERT_EQ(g->project(mercator), S_OK) << error_text();

    CComPtr<stelmar::spatial_reference> now;
    ASSERT_EQ(g->get_spatial_reference(&now), S_OK);
    // The geometry now holds the very reference object passed to project, compared by pointer.
    EXPECT_EQ(now.p, mercator.p);

    // What GDAL makes of the same coordinates, in longitude-latitude order.
    OGRSpatialReference from, to;
    from.importFromEPSG(4326);
    // With traditional GIS order GDAL reads "10 50" as longitude 10, latitude 50, the same order
    // as the host geometry's coordinates.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.importFromEPSG(3857);
    // The expectation is a multilinestring because the host's result is read through
    // toMultiLineString below.
    auto expected = ogr("MULTILINESTRING Z ((10 50 7,11 51 8))");
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &to));
    ASSERT_EQ(expected->transform(ct.get()), OGRERR_NONE);
    const OGRLineString& got = *host::ogr_geometry(g)->toMultiLineString()->getGeometryRef(0);
    const OGRLineString& want = *expected->toMultiLineString()->getGeometryRef(0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(got.getX(i), want.getX(i), 1e-6);
        EXPECT_NEAR(got.getY(i), want.getY(i), 1e-6);
        // Z is compared exactly, so projecting between these references must carry 7 and 8 through
        // unchanged.
        EXPECT_EQ(got.getZ(i), want.getZ(i));
    }
    // Guards against a no-op projection: degrees left in place would give an x of 10 rather than
    // metres.
    EXPECT_GT(got.getX(0), 1e6) << "metres, not degrees";

    // Back again with a second geometry, through the same thread's cache.
    CComPtr<stelmar::geometry> back = make("POINT (1113194.90793274 0)", mercator);
    // The reverse direction starts from a new geometry in Mercator.
    ASSERT_EQ(back->project(wgs84), S_OK);
    double x = 0;
    CComQIPtr<stelmar::point>(back)->get_x(&x);
    // The x value 1113194.90793274 metres must come back as longitude 10, the first point's x
    // above, within 1e-9.
    EXPECT_NEAR(x, 10, 1e-9);
}

TEST(geometry_projection, without_a_reference_of_its_own_the_output_is_only_assigned)
{
    CComPtr<stelmar::spatial_reference> mercator = reference(3857);
    CComPtr<stelmar::geometry> g = make("POINT (10 50)");
    ASSERT_EQ(g->project(mercator), S_OK);
    EXPECT_EQ(wkt_of(g), "POINT (10 50)");
    CComPtr<stelmar::spatial_reference> now;
    g->get_spatial_reference(&now);
    EXPECT_EQ(now.p, mercator.p);
    // A null output reference is refused with E_POINTER.
    EXPECT_EQ(g->project(nullptr), E_POINTER);

    // Assigning never moves coordinates; null takes the reference away.
    ASSERT_EQ(g->put_spatial_reference(reference(4326)), S_OK);
    EXPECT_EQ(wkt_of(g), "POINT (10 50)");
    ASSERT_EQ(g->put_spatial_reference(nullptr), S_OK);
    // now still holds mercator from the check above, so it is released before it is reused as an
    // out parameter.
    now.Release();
    ASSERT_EQ(g->get_spatial_reference(&now), S_OK);
    // Taking the reference away still gives S_OK, with a null pointer as the result.
    EXPECT_EQ(now, nullptr);
}

TEST(geometry_projection, a_failed_transformation_leaves_the_geometry_as_it_was)
{
    CComPtr<stelmar::spatial_reference> wgs84 = reference(4326), utm = reference(32632);
    // Latitude far outside the globe: PROJ refuses it.
    CComPtr<stelmar::geometry> g = make("MULTIPOINT ((9 45),(9 1000))", wgs84);
    // The WKB is taken first, so any change to either point by the failed call shows up as a byte
    // difference.
    const bytes before = wkb(g);
    // Any failing HRESULT is accepted; the test asks only that it is negative and that an error
    // text was set.
    EXPECT_LT(g->project(utm), 0);
    EXPECT_NE(error_text(), "<none>");
    EXPECT_EQ(wkb(g), before);
    CComPtr<stelmar::spatial_reference> now;
    g->get_spatial_reference(&now);
    // The reference stays wgs84 as well, so a failure changes neither the coordinates nor the
    // reference.
    EXPECT_EQ(now.p, wgs84.p);
}

} // namespace
