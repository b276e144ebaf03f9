// The host's JSON text of geometries, written through the memory stream,
// JSON writer and serializer, the way the column builders call them.
#include "geometry_test_support.h"

#include "stelmar/property_set.h"

#include <limits>

namespace {

using namespace geometry_test;

class json_text : public com_test {
protected:
    void SetUp() override
    {
        com_test::SetUp();
        // Each test gets one JSON writer; every `write` points it at a new memory stream, so the
        // text of one call never holds output from an earlier call.
        ASSERT_EQ(make_object(stelmar::clsid::json_writer, &writer_), S_OK);
    }

    // The interface id comes from winc::iid_of<I>, so the interface asked for always matches the
    // type of `out`.
    template <class I>
    static HRESULT make_object(REFCLSID clsid, I** out)
    {
        return CoCreateInstance(clsid, nullptr, 0x17, winc::iid_of<I>(), reinterpret_cast<void**>(out));
    }

    // The text of one geometry; `curves` -1 sets "writeCurves" as a VT_I2,
    // 0 leaves the property set empty.
    std::string write(stelmar::geometry* g, LONG flags, short curves = -1, BSTR name = nullptr)
    {
        CComPtr<stelmar::memory_stream> stream;
        CComPtr<stelmar::json_serializer> serializer;
        CComPtr<stelmar::property_set> properties;
        EXPECT_EQ(make_object(stelmar::clsid::memory_stream, &stream), S_OK);
        EXPECT_EQ(make_object(stelmar::clsid::json_serializer, &serializer), S_OK);
        EXPECT_EQ(make_object(stelmar::clsid::property_set, &properties), S_OK);
        // Only a nonzero `curves` is stored as "writeCurves"; with 0 the serializer is initialized
        // with an empty property set, which curves_follow_write_curves uses to get the densified
        // text.
        if (curves != 0) {
            VARIANT value;
            value.vt = VT_I2;
            value.iVal = curves;
            EXPECT_EQ(properties->set_property(CComBSTR(u"writeCurves"), value), S_OK);
        }
        // The writer gets its stream before the serializer is initialized with the writer;
        // bad_calls_are_refused shows that a writer without a stream and a serializer never
        // initialized both refuse with E_UNEXPECTED.
        EXPECT_EQ(writer_->put_stream(stream), S_OK);
        EXPECT_EQ(serializer->initialize(writer_, properties), S_OK);
        CComQIPtr<stelmar::json_geometry_writer> geometry_writer(serializer);
        EXPECT_NE(geometry_writer, nullptr);
        // The result is kept in last_hr_ rather than checked, so tests can assert refusals; after
        // a refused call nothing has been written, get_memory gives length 0 and the function
        // returns "".
        last_hr_ = geometry_writer->write_geometry(name, flags, g);
        const BYTE* text = nullptr;
        ULONG length = 0;
        EXPECT_EQ(stream->get_memory(&text, &length), S_OK);
        // The bytes are copied by length, so the stream's text needs no terminating zero.
        return std::string(reinterpret_cast<const char*>(text), length);
    }

    // Geometries made by Plexcore itself: the serializer only writes its own.
    CComPtr<stelmar::geometry> host_geometry(const char* clsid_name, const bytes& shape)
    {
        CComPtr<stelmar::geometry> g;
        // Any name other than point, multipoint or polyline selects the polygon class.
        const CLSID& clsid = std::string(clsid_name) == "point"        ? stelmar::clsid::point
                             : std::string(clsid_name) == "multipoint" ? stelmar::clsid::multipoint
                             : std::string(clsid_name) == "polyline"   ? stelmar::clsid::polyline
                                                                       : stelmar::clsid::polygon;
        EXPECT_EQ(make_object(clsid, &g), S_OK);
        EXPECT_EQ(import(g, 3 & ~2, shape), S_OK) << error_text();
        return g;
    }

    CComPtr<stelmar::geometry> from_wkt(const char* type, const char* wkt, stelmar::spatial_reference* sr = nullptr)
    {
        // The WKT goes through `make` into a geometry, out as a shape buffer and into a newly
        // created host geometry of the named class, so every JSON text is written from a geometry
        // the host made itself.
        CComPtr<stelmar::geometry> g = host_geometry(type, shape_buffer(make(wkt), 1089));
        if (sr != nullptr) {
            EXPECT_EQ(g->put_spatial_reference(sr), S_OK);
        }
        return g;
    }

    CComPtr<stelmar::spatial_reference> plexcore_reference(LONG code)
    {
        CComPtr<stelmar::spatial_reference_factory> factory;
        EXPECT_EQ(make_object(stelmar::clsid::spatial_reference_factory, &factory), S_OK);
        CComPtr<stelmar::spatial_reference> sr;
        EXPECT_EQ(factory->create_from_factory_code(code, &sr), S_OK);
        return sr;
    }

    CComPtr<stelmar::json_writer> writer_;
    HRESULT last_hr_ = E_FAIL;
};

TEST_F(json_text, each_type_with_and_without_its_spatial_reference)
{
    CComPtr<stelmar::spatial_reference> wgs84 = plexcore_reference(4326);
    // Each text leaves off the closing brace so both expectations below can add their own ending;
    // in the polygon case the ring is written in the opposite order to the WKT: (0 0,1 0,1 1,0 0)
    // becomes [0,0],[1,1],[1,0],[0,0].
    const struct {
        const char* type;
        const char* wkt;
        const char* text;
    } cases[] = {
        {"point", "POINT (1.5 -2)", R"({"x":1.5,"y":-2)"},
        {"point", "POINT ZM (1 2 3 4)", R"({"x":1,"y":2,"z":3,"m":4)"},
        {"multipoint", "MULTIPOINT Z ((1 2 3),(4 5 6))", R"({"hasZ":true,"points":[[1,2,3],[4,5,6]])"},
        {"polyline", "MULTILINESTRING M ((0 0 1,1 1 2),(5 5 3,6 6 4))",
         R"({"hasM":true,"paths":[[[0,0,1],[1,1,2]],[[5,5,3],[6,6,4]]])"},
        {"polygon", "POLYGON ((0 0,1 0,1 1,0 0))", R"({"rings":[[[0,0],[1,1],[1,0],[0,0]]])"},
        {"polyline", "MULTILINESTRING EMPTY", R"({"paths":[])"},
    };
    for (const auto& c : cases) {
        CComPtr<stelmar::geometry> g = from_wkt(c.type, c.wkt, wgs84);
        // With flags 8 the text ends after the coordinates even though a reference is set; with
        // flags 0 it gains a spatialReference member carrying the code, here {"wkid":4326}.
        EXPECT_EQ(write(g, 8), std::string(c.text) + "}") << c.wkt;
        EXPECT_EQ(last_hr_, S_OK);
        EXPECT_EQ(write(g, 0), std::string(c.text) + R"(,"spatialReference":{"wkid":4326}})") << c.wkt;
    }
    // Without a reference, flags 0 write none either.
    EXPECT_EQ(write(from_wkt("point", "POINT (1 2)"), 0), R"({"x":1,"y":2})");
}

TEST_F(json_text, empty_points_and_missing_values_are_null)
{
    CComPtr<stelmar::geometry> empty;
    ASSERT_EQ(make_object(stelmar::clsid::point, &empty), S_OK);
    // A point that was made and never given coordinates writes x and y as null rather than leaving
    // them out.
    EXPECT_EQ(write(empty, 8), R"({"x":null,"y":null})");
    CComPtr<stelmar::geometry> no_m = from_wkt("point", "POINT M (1 2 3)");
    // An M-aware point whose M is NaN keeps the "m" member but writes it as null.
    ASSERT_EQ(CComQIPtr<stelmar::point>(no_m)->put_m(std::numeric_limits<double>::quiet_NaN()), S_OK);
    EXPECT_EQ(write(no_m, 8), R"({"x":1,"y":2,"m":null})");
}

TEST_F(json_text, curves_follow_write_curves)
{
    CComPtr<stelmar::geometry> g =
        from_wkt("polyline", "COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0))");
    // With writeCurves set, the arc is written as an object "c" holding the arc's end point [3,0]
    // followed by the point it passes through [2,1], while the straight part stays a plain
    // coordinate pair.
    EXPECT_EQ(write(g, 8, -1), R"({"curvePaths":[[[0,0],[1,0],{"c":[[3,0],[2,1]]}]]})");
    const std::string densified = write(g, 8, 0);
    // rfind at position 0 checks only that the densified text starts with these straight vertices;
    // the remaining vertices are not compared.
    EXPECT_EQ(densified.rfind(R"({"paths":[[[0,0],[1,0],)", 0), 0u) << densified;
    EXPECT_EQ(densified.find("curvePaths"), std::string::npos);
}

TEST_F(json_text, a_reference_without_code_is_written_as_wkt_and_a_name_as_member)
{
    CComPtr<stelmar::spatial_reference_factory> factory;
    ASSERT_EQ(make_object(stelmar::clsid::spatial_reference_factory, &factory), S_OK);
    CComPtr<stelmar::spatial_reference> local;
    ASSERT_EQ(factory->create_from_text(CComBSTR(u"LOCAL_CS[\"here\",UNIT[\"metre\",1]]"), nullptr, &local), S_OK)
        << error_text();
    const std::string text = write(from_wkt("point", "POINT (1 2)", local), 0, -1, CComBSTR(u"shape"));
    // The reference has no code, so spatialReference carries its WKT; the name passed to
    // write_geometry makes the text start with a "shape": member.
    EXPECT_EQ(text.rfind(R"("shape":{"x":1,"y":2,"spatialReference":{"wkt":"LOCAL_CS[\"here\")", 0), 0u) << text;
}

TEST_F(json_text, bad_calls_are_refused)
{
    CComPtr<stelmar::geometry> g = from_wkt("point", "POINT (1 2)");
    // Flags 1 are refused with E_INVALIDARG and nothing reaches the stream; a null geometry is
    // refused with E_POINTER.
    EXPECT_EQ(write(g, 1), "");
    EXPECT_EQ(last_hr_, E_INVALIDARG);
    EXPECT_EQ(write(nullptr, 8), "");
    EXPECT_EQ(last_hr_, E_POINTER);

    CComPtr<stelmar::json_serializer> serializer;
    ASSERT_EQ(make_object(stelmar::clsid::json_serializer, &serializer), S_OK);
    CComQIPtr<stelmar::json_geometry_writer> uninitialised(serializer);
    EXPECT_EQ(uninitialised->write_geometry(nullptr, 8, g), E_UNEXPECTED);
    EXPECT_EQ(serializer->initialize(nullptr, nullptr), E_POINTER);

    CComPtr<stelmar::json_writer> detached;
    ASSERT_EQ(make_object(stelmar::clsid::json_writer, &detached), S_OK);
    const BYTE text[] = "{}";
    EXPECT_EQ(detached->write_text(text, 2), E_UNEXPECTED);
}

TEST_F(json_text, the_stream_collects_and_forgets)
{
    CComPtr<stelmar::memory_stream> stream;
    ASSERT_EQ(make_object(stelmar::clsid::memory_stream, &stream), S_OK);
    const BYTE* bytes = reinterpret_cast<const BYTE*>("x");
    // Both outputs are preset to non-empty values so the test shows get_memory overwrites them
    // with null and 0 on a stream that has never been written.
    ULONG length = 7;
    ASSERT_EQ(stream->get_memory(&bytes, &length), S_OK);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    const BYTE ab[] = {'a', 'b'};
    ASSERT_EQ(stream->write(ab, 2), S_OK);
    // Writes append: "ab" followed by the first byte of the same array gives "aba".
    ASSERT_EQ(stream->write(ab, 1), S_OK);
    ASSERT_EQ(stream->get_memory(&bytes, &length), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "aba");
    // reset drops the collected bytes, so the next get_memory reports length 0.
    ASSERT_EQ(stream->reset(), S_OK);
    ASSERT_EQ(stream->get_memory(&bytes, &length), S_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(stream->write(nullptr, 1), E_POINTER);
}

} // namespace
