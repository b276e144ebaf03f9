// The geometry classes as the host's clients see them: created through the
// registry, answering exactly their interfaces, and the point's coordinates;
// and the bridge that turns OGR geometries into host geometries.
#include "geometry_test_support.h"

#include "com_object.h"
#include "geometry/core_access.h"
#include "geometry/geometry_core.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The class table's creation functions of the four geometry classes.
namespace plexcore {
// These creation functions let tests build each geometry class directly, without going through the
// registry, as new_geometries and `created` do.
HRESULT create_point(REFIID riid, void** out);
HRESULT create_multipoint(REFIID riid, void** out);
HRESULT create_polyline(REFIID riid, void** out);
HRESULT create_polygon(REFIID riid, void** out);
} // namespace plexcore

namespace {

using namespace geometry_test;

// Used by the point test to clear y and so make the point empty again.
const double nan = std::numeric_limits<double>::quiet_NaN();

// QueryInterface may only answer S_OK or E_NOINTERFACE; any other code fails the test and also
// counts as not answered. The found pointer is released when `found` goes out of scope.
template <class I>
bool answers(IUnknown* object)
{
    CComPtr<IUnknown> found;
    const HRESULT hr = object->QueryInterface(winc::iid_of<I>(), reinterpret_cast<void**>(&found));
    EXPECT_TRUE(hr == S_OK || hr == E_NOINTERFACE);
    return hr == S_OK;
}

// One flag per interface in the order `of` and operator<< use; the defaulted == compares all
// fourteen flags, so a class that answers one extra interface or one fewer fails the comparison.
struct interfaces {
    bool geometry, z, m, point, shape, wkb, topology, segments, curve, factory, stream, writer, serializer,
        geometry_writer;
    bool operator==(const interfaces&) const = default;
};

interfaces of(IUnknown* o)
{
    return {answers<stelmar::geometry>(o),
            answers<stelmar::z_aware>(o),
            answers<stelmar::m_aware>(o),
            answers<stelmar::point>(o),
            answers<stelmar::shape_buffer>(o),
            answers<stelmar::wkb_export>(o),
            answers<stelmar::topological_operator>(o),
            answers<stelmar::segment_collection>(o),
            answers<stelmar::curve>(o),
            answers<stelmar::geometry_factory>(o),
            answers<stelmar::memory_stream>(o),
            answers<stelmar::json_writer>(o),
            answers<stelmar::json_serializer>(o),
            answers<stelmar::json_geometry_writer>(o)};
}

// Prints the flags in field order as 1s and 0s, so a failing point comparison shows its expected
// row as 11111110000000.
std::ostream& operator<<(std::ostream& out, const interfaces& i)
{
    for (bool b : {i.geometry, i.z, i.m, i.point, i.shape, i.wkb, i.topology, i.segments, i.curve, i.factory,
                   i.stream, i.writer, i.serializer, i.geometry_writer})
        out << (b ? '1' : '0');
    return out;
}

// Asking only for IUnknown assumes no interface before `of` probes each one.
CComPtr<IUnknown> create(REFCLSID clsid)
{
    CComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    return object;
}

// Polyline and polygon share a row; the serializer is the only class here that answers two of the
// listed interfaces, the json serializer and the json geometry writer.
TEST_F(com_test, every_class_answers_exactly_its_interfaces)
{
    //                           geo    z      m      point  shape  wkb    topo   segs   curve  fact   strm   wrtr   ser    gw
    const interfaces point      {true,  true,  true,  true,  true,  true,  true,  false, false, false, false, false, false, false};
    const interfaces multipoint {true,  true,  true,  false, true,  true,  true,  false, false, false, false, false, false, false};
    const interfaces curved     {true,  true,  true,  false, true,  true,  true,  true,  true,  false, false, false, false, false};
    const interfaces factory    {false, false, false, false, false, false, false, false, false, true,  false, false, false, false};
    const interfaces stream     {false, false, false, false, false, false, false, false, false, false, true,  false, false, false};
    const interfaces writer     {false, false, false, false, false, false, false, false, false, false, false, true,  false, false};
    const interfaces serializer {false, false, false, false, false, false, false, false, false, false, false, false, true,  true};
    EXPECT_EQ(of(create(stelmar::clsid::point)), point);
    EXPECT_EQ(of(create(stelmar::clsid::multipoint)), multipoint);
    EXPECT_EQ(of(create(stelmar::clsid::polyline)), curved);
    EXPECT_EQ(of(create(stelmar::clsid::polygon)), curved);
    EXPECT_EQ(of(create(stelmar::clsid::geometry_factory)), factory);
    EXPECT_EQ(of(create(stelmar::clsid::memory_stream)), stream);
    EXPECT_EQ(of(create(stelmar::clsid::json_writer)), writer);
    EXPECT_EQ(of(create(stelmar::clsid::json_serializer)), serializer);
    // Made by the bridge, a geometry answers as its class does.
    EXPECT_EQ(of(make("POINT (1 2)")), point);
    // A polygon made from OGR through the bridge answers exactly the same interfaces as one made
    // through the registry.
    EXPECT_EQ(of(make("POLYGON ((0 0,0 1,1 1,0 0))")), curved);
}

// Empty, neither Z- nor M-aware, without a spatial reference.
void expect_as_made(stelmar::geometry* g)
{
    EXPECT_TRUE(is_empty(g));
    EXPECT_FALSE(z_aware(g));
    EXPECT_FALSE(m_aware(g));
    CComPtr<stelmar::spatial_reference> sr;
    // get_spatial_reference succeeds and hands back null when no reference has been set.
    ASSERT_EQ(g->get_spatial_reference(&sr), S_OK);
    EXPECT_EQ(sr, nullptr);
}

TEST_F(com_test, the_factory_makes_empty_geometries_of_types_1_to_4)
{
    CComPtr<stelmar::geometry_factory> factory;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::geometry_factory, nullptr, 0x17,
                               winc::iid_of<stelmar::geometry_factory>(), reinterpret_cast<void**>(&factory)),
              S_OK);
    // Types 1 to 4 are point, multipoint, polyline and polygon, matching the types the bridge test
    // expects for POINT, MULTIPOINT, LINESTRING and POLYGON.
    for (LONG type : {1, 2, 3, 4}) {
        CComPtr<stelmar::geometry> g;
        ASSERT_EQ(factory->create_geometry(type, &g), S_OK);
        LONG got = 0;
        ASSERT_EQ(g->get_geometry_type(&got), S_OK);
        EXPECT_EQ(got, type);
        expect_as_made(g);
    }
    // The out pointer is preset to the marker 0x1, which is never dereferenced, so the test can
    // check that a refused type (E_NOTIMPL) leaves the out pointer untouched.
    for (LONG type : {0, 5, 9, -1}) {
        stelmar::geometry* g = reinterpret_cast<stelmar::geometry*>(0x1);
        EXPECT_EQ(factory->create_geometry(type, &g), E_NOTIMPL) << type;
        EXPECT_EQ(g, reinterpret_cast<stelmar::geometry*>(0x1));
    }
    EXPECT_EQ(factory->create_geometry(1, nullptr), E_POINTER);
}

TEST_F(com_test, point_coordinates_and_awareness)
{
    CComPtr<stelmar::geometry> g;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::point, nullptr, 0x17, winc::iid_of<stelmar::geometry>(),
                               reinterpret_cast<void**>(&g)),
              S_OK);
    CComQIPtr<stelmar::point> p(g);
    double x = 0, y = 0, z = 0, m = 0;
    p->query_coords(&x, &y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y));
    // Z and M are refused with E_UNEXPECTED until the point is made aware of them.
    EXPECT_EQ(p->put_z(1), E_UNEXPECTED) << "not Z-aware";
    EXPECT_EQ(p->put_m(1), E_UNEXPECTED) << "not M-aware";

    ASSERT_EQ(p->put_x(3), S_OK);
    // A point counts as empty until both x and y hold numbers.
    EXPECT_TRUE(is_empty(g)) << "x alone leaves it empty";
    ASSERT_EQ(p->put_y(4), S_OK);
    EXPECT_FALSE(is_empty(g));

    ASSERT_EQ(CComQIPtr<stelmar::z_aware>(g)->put_z_aware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(CComQIPtr<stelmar::m_aware>(g)->put_m_aware(VARIANT_TRUE), S_OK);
    p->get_z(&z);
    p->get_m(&m);
    EXPECT_TRUE(std::isnan(z) && std::isnan(m)) << "new coordinates have no value";
    ASSERT_EQ(p->put_z(5), S_OK);
    ASSERT_EQ(p->put_m(6), S_OK);
    EXPECT_EQ(wkt_of(g), "POINT ZM (3 4 5 6)");

    // Turning Z awareness off drops z from the WKT and makes get_z give NaN, while M and its value
    // 6 stay.
    ASSERT_EQ(CComQIPtr<stelmar::z_aware>(g)->put_z_aware(VARIANT_FALSE), S_OK);
    p->get_z(&z);
    EXPECT_TRUE(std::isnan(z));
    EXPECT_EQ(wkt_of(g), "POINT M (3 4 6)");

    // set_empty resets every coordinate to NaN but keeps M awareness; x alone after that still
    // leaves the point empty, which shows no old y survived.
    ASSERT_EQ(g->set_empty(), S_OK);
    EXPECT_TRUE(is_empty(g));
    EXPECT_TRUE(m_aware(g)) << "emptying keeps the awareness";
    p->get_x(&x);
    EXPECT_TRUE(std::isnan(x));
    ASSERT_EQ(p->put_x(1), S_OK);
    EXPECT_TRUE(is_empty(g)) << "no stale y after emptying";
    ASSERT_EQ(p->put_coords(7, 8), S_OK);
    p->query_coords(&x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Setting either coordinate back to NaN makes the point empty again.
    ASSERT_EQ(p->put_y(nan), S_OK);
    EXPECT_TRUE(is_empty(g));
    EXPECT_EQ(p->get_x(nullptr), E_POINTER);
}

TEST_F(com_test, awareness_of_multipart_geometries_fills_nan)
{
    // Turning M awareness on for a geometry that already has vertices gives each vertex an M of
    // NaN; emptying it keeps the awareness, so the WKT still reads M EMPTY.
    CComPtr<stelmar::geometry> g = make("MULTILINESTRING ((0 0,1 1),(2 2,3 3))");
    ASSERT_EQ(CComQIPtr<stelmar::m_aware>(g)->put_m_aware(VARIANT_TRUE), S_OK);
    EXPECT_EQ(wkt_of(g), "MULTILINESTRING M ((0 0 nan,1 1 nan),(2 2 nan,3 3 nan))");
    ASSERT_EQ(g->set_empty(), S_OK);
    EXPECT_TRUE(is_empty(g));
    EXPECT_TRUE(m_aware(g));
    EXPECT_EQ(wkt_of(g), "MULTILINESTRING M EMPTY");
}

// Each geometry kind becomes one of the four classes and is kept in its multi form; arcs survive
// as MULTICURVE or MULTISURFACE, while a compound curve or curve polygon with only straight parts
// becomes a plain MULTILINESTRING or MULTIPOLYGON.
TEST(geometry_bridge, ogr_types_map_onto_the_four_classes)
{
    const struct {
        const char* wkt;
        LONG type;
        const char* kept_as;
    } cases[] = {
        {"POINT Z (1 2 3)", 1, "POINT Z (1 2 3)"},
        {"MULTIPOINT ((1 2))", 2, "MULTIPOINT ((1 2))"},
        {"LINESTRING (0 0,1 1)", 3, "MULTILINESTRING ((0 0,1 1))"},
        {"CIRCULARSTRING (0 0,1 1,2 0)", 3, "MULTICURVE (COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0)))"},
        {"COMPOUNDCURVE ((0 0,1 1))", 3, "MULTILINESTRING ((0 0,1 1))"},
        {"POLYGON ((0 0,0 1,1 1,0 0))", 4, "MULTIPOLYGON (((0 0,0 1,1 1,0 0)))"},
        {"TRIANGLE ((0 0,0 1,1 1,0 0))", 4, "MULTIPOLYGON (((0 0,0 1,1 1,0 0)))"},
        {"CURVEPOLYGON ((0 0,0 1,1 1,0 0))", 4, "MULTIPOLYGON (((0 0,0 1,1 1,0 0)))"},
        {"CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))", 4, "MULTISURFACE (CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0)))"},
    };
    for (const auto& c : cases) {
        CComPtr<stelmar::geometry> g = make(c.wkt);
        ASSERT_NE(g, nullptr) << c.wkt;
        LONG type = 0;
        g->get_geometry_type(&type);
        EXPECT_EQ(type, c.type) << c.wkt;
        EXPECT_EQ(wkt_of(g), c.kept_as);
    }
    // Collections, TINs and polyhedral surfaces fit none of the four classes: each is refused with
    // E_INVALIDARG and the out pointer stays null.
    for (const char* other : {"GEOMETRYCOLLECTION (POINT (1 2))", "TIN EMPTY", "POLYHEDRALSURFACE EMPTY"}) {
        CComPtr<stelmar::geometry> g;
        EXPECT_EQ(host::make_geometry(ogr(other), nullptr, &g), E_INVALIDARG) << other;
        EXPECT_EQ(g, nullptr);
    }
    CComPtr<stelmar::geometry> none;
    // A null OGR geometry is refused with E_INVALIDARG, a null out pointer with E_POINTER.
    EXPECT_EQ(host::make_geometry(nullptr, nullptr, &none), E_INVALIDARG);
    EXPECT_EQ(host::make_geometry(ogr("POINT (1 2)"), nullptr, nullptr), E_POINTER);
}

TEST(geometry_bridge, a_fixed_type_converts_or_refuses)
{
    CComPtr<stelmar::geometry> g;
    // With a fixed type of 2, a single point is converted into a multipoint.
    ASSERT_EQ(host::make_geometry(2, ogr("POINT (1 2)"), false, false, nullptr, &g), S_OK);
    EXPECT_EQ(wkt_of(g), "MULTIPOINT ((1 2))");
    g.Release();
    // A null OGR geometry gives an empty geometry of the fixed type, with Z and M awareness taken
    // from the two flags: true, true gives ZM EMPTY.
    ASSERT_EQ(host::make_geometry(3, nullptr, true, true, nullptr, &g), S_OK);
    EXPECT_EQ(wkt_of(g), "MULTILINESTRING ZM EMPTY");
    g.Release();
    ASSERT_EQ(host::make_geometry(4, ogr("POLYGON ((0 0,0 1,1 1,0 0))"), true, false, nullptr, &g), S_OK);
    // Awareness comes from the flags, not from the input: a 2D polygon made Z-aware gets NaN for
    // every z.
    EXPECT_EQ(wkt_of(g), "MULTIPOLYGON Z (((0 0 nan,0 1 nan,1 1 nan,0 0 nan)))") << "the field's awareness";
    g.Release();
    // A line cannot become a point, and type 5 is outside 1 to 4, so both are refused with
    // E_INVALIDARG; g was released beforehand, so it stays null.
    EXPECT_EQ(host::make_geometry(1, ogr("LINESTRING (0 0,1 1)"), false, false, nullptr, &g), E_INVALIDARG);
    EXPECT_EQ(host::make_geometry(5, nullptr, false, false, nullptr, &g), E_INVALIDARG);
    EXPECT_EQ(g, nullptr);
}

TEST(geometry_bridge, the_reference_is_assigned_and_foreign_geometries_have_no_ogr_shape)
{
    CComPtr<stelmar::spatial_reference> sr = reference(4326);
    CComPtr<stelmar::geometry> g = make("POINT (1 2)", sr);
    CComPtr<stelmar::spatial_reference> got;
    ASSERT_EQ(g->get_spatial_reference(&got), S_OK);
    // The geometry hands back the very reference it was given, while its OGR shape carries no
    // reference of its own.
    EXPECT_EQ(got.p, sr.p);
    EXPECT_EQ(host::ogr_geometry(g)->getSpatialReference(), nullptr);

    EXPECT_EQ(host::ogr_geometry(nullptr), nullptr);
    // This geometry class is written outside the host and every method fails; ogr_geometry gives
    // null for it rather than an OGR shape.
    class foreign final : public host::com_object<foreign, stelmar::geometry> {
    public:
        HRESULT get_geometry_type(LONG*) override { return E_NOTIMPL; }
        HRESULT get_is_empty(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT set_empty() override { return E_NOTIMPL; }
        HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return E_NOTIMPL; }
        HRESULT get_spatial_reference(stelmar::spatial_reference**) override { return E_NOTIMPL; }
        HRESULT project(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    };
    CComPtr<stelmar::geometry> other;
    ASSERT_EQ(foreign::create_instance(winc::iid_of<stelmar::geometry>(), reinterpret_cast<void**>(&other)), S_OK);
    EXPECT_EQ(host::ogr_geometry(other), nullptr);
}

// The classes' own creation (the class table's entries).
using class_creation = HRESULT (*)(REFIID, void**);
// Indexed by type minus one: index 0 creates the point (type 1) and index 3 the polygon (type 4).
const class_creation new_geometries[] = {plexcore::create_point, plexcore::create_multipoint,
                                         plexcore::create_polyline, plexcore::create_polygon};

CComPtr<stelmar::geometry> created(class_creation create)
{
    CComPtr<stelmar::geometry> g;
    EXPECT_EQ(create(winc::iid_of<stelmar::geometry>(), reinterpret_cast<void**>(&g)), S_OK);
    return g;
}

TEST(geometry_bridge, every_geometry_hands_plexcore_its_core)
{
    for (LONG type = 1; type <= 4; ++type) {
        CComPtr<stelmar::geometry> g = created(new_geometries[type - 1]);
        // Every class answers core_access; its core reports the class's type, core_of finds the
        // same core, and the core's shape is the same object ogr_geometry returns.
        CComQIPtr<host::core_access> access(g.p);
        ASSERT_TRUE(access) << type;
        EXPECT_EQ(access->core().type(), type);
        EXPECT_EQ(host::core_of(g), &access->core());
        EXPECT_EQ(&host::core_of(g)->shape(), host::ogr_geometry(g));
    }
    EXPECT_EQ(host::core_of(make("POINT (1 2)"))->shape().toPoint()->getX(), 1.0);
    // core_of of null is null, matching ogr_geometry(nullptr) above.
    EXPECT_EQ(host::core_of(nullptr), nullptr);
}

// Writers make a geometry per row and empty it first: a geometry still as
// it was made keeps its shape, every other one gets the empty shape anew.
TEST(geometry_bridge, emptying_a_new_geometry_keeps_it_as_it_was_made)
{
    for (LONG type = 1; type <= 4; ++type) {
        CComPtr<stelmar::geometry> g = created(new_geometries[type - 1]);
        // On a geometry still as it was made, set_empty keeps the same OGR object (the address
        // does not change), and its WKT matches make_empty's for that type.
        const OGRGeometry* made = host::ogr_geometry(g);
        ASSERT_EQ(g->set_empty(), S_OK);
        EXPECT_EQ(host::ogr_geometry(g), made) << type;
        EXPECT_TRUE(is_empty(g));
        EXPECT_EQ(wkt_of(g), wkt_of(make_empty(type, false, false))) << type;
    }
    // Geometries made from coordinates are emptied.
    for (const char* wkt : {"POINT (1 2)", "MULTIPOINT ((1 2))", "LINESTRING (0 0,1 1)", "POLYGON ((0 0,0 1,1 1,0 0))"}) {
        CComPtr<stelmar::geometry> shaped = make(wkt);
        ASSERT_EQ(shaped->set_empty(), S_OK);
        EXPECT_TRUE(is_empty(shaped)) << wkt;
    }
    // A changed point is emptied, its awareness kept.
    CComPtr<stelmar::geometry> g = created(plexcore::create_point);
    CComQIPtr<stelmar::point> point(g.p);
    CComQIPtr<stelmar::z_aware> z(g.p);
    ASSERT_EQ(z->put_z_aware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(point->put_coords(1, 2), S_OK);
    ASSERT_EQ(point->put_z(3), S_OK);
    // Once the point has changed, set_empty replaces the OGR object, so the address differs, but Z
    // awareness stays; the WKT therefore matches make_empty(1, true, false).
    const OGRGeometry* changed = host::ogr_geometry(g);
    ASSERT_EQ(g->set_empty(), S_OK);
    EXPECT_NE(host::ogr_geometry(g), changed);
    EXPECT_TRUE(is_empty(g));
    EXPECT_TRUE(z_aware(g));
    double x = 0, got_z = 0;
    EXPECT_EQ(point->get_x(&x), S_OK);
    EXPECT_TRUE(std::isnan(x));
    // get_z still succeeds after emptying because the point remains Z-aware.
    EXPECT_EQ(point->get_z(&got_z), S_OK);
    EXPECT_EQ(wkt_of(g), wkt_of(make_empty(1, true, false)));
    // Emptied once, it stays as it is until it changes again.
    const OGRGeometry* emptied = host::ogr_geometry(g);
    ASSERT_EQ(g->set_empty(), S_OK);
    // A second set_empty with no change in between leaves the same object in place.
    EXPECT_EQ(host::ogr_geometry(g), emptied);
}

// A writer makes and drops a point per row, so points are made anew from
// released ones: every trace of the point before must be gone.
TEST(geometry_bridge, a_point_made_after_others_were_released_is_as_new)
{
    const CComPtr<stelmar::spatial_reference> wgs84 = reference(4326);
    const std::string empty_wkt = wkt_of(make_empty(1, false, false));
    // The empty WKT and buffer are computed once, so every new point in every round is compared
    // against the same text and bytes.
    const bytes empty_buffer = shape_buffer(make_empty(1, false, false), 0);
    for (int round = 0; round < 3; ++round) {
        // More than a thread keeps, released together.
        std::vector<CComPtr<stelmar::geometry>> points;
        for (int i = 0; i < 20; ++i) {
            CComPtr<stelmar::geometry> g = created(plexcore::create_point);
            ASSERT_NE(g, nullptr);
            expect_as_made(g);
            EXPECT_EQ(wkt_of(g), empty_wkt);
            EXPECT_EQ(shape_buffer(g, 0), empty_buffer);
            double x = 0, y = 0;
            CComQIPtr<stelmar::point> point(g.p);
            ASSERT_EQ(point->query_coords(&x, &y), S_OK);
            EXPECT_TRUE(std::isnan(x) && std::isnan(y));
            EXPECT_EQ(point->put_z(1), E_UNEXPECTED) << "not Z-aware";

            CComQIPtr<stelmar::z_aware>(g.p)->put_z_aware(VARIANT_TRUE);
            CComQIPtr<stelmar::m_aware>(g.p)->put_m_aware(VARIANT_TRUE);
            // x is the loop index, so the last point of a round has x 19, which is checked after
            // the others are released.
            ASSERT_EQ(point->put_coords(i, 2), S_OK);
            ASSERT_EQ(point->put_z(3), S_OK);
            ASSERT_EQ(point->put_m(4), S_OK);
            ASSERT_EQ(g->put_spatial_reference(wgs84), S_OK);
            EXPECT_FALSE(shape_buffer(g, 0).empty());
            points.push_back(std::move(g));
        }
        // One kept by another holder is not made anew.
        CComPtr<stelmar::geometry> kept = points.back();
        // Clearing the vector releases every point except the last one, which `kept` still holds;
        // the new point must be a different object, and `kept` must still read POINT ZM (19 2 3
        // 4).
        points.clear();
        CComPtr<stelmar::geometry> fresh = created(plexcore::create_point);
        EXPECT_NE(fresh, kept);
        EXPECT_EQ(wkt_of(kept), "POINT ZM (19 2 3 4)");
    }
}

} // namespace
