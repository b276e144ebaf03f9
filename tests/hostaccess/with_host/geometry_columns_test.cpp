// Geometry builders and make_geometry over the stand-in host's own geometry
// classes: coordinates with Z and M, projection into the output reference,
// WKB and shape buffers as the host writes them, JSON with and without the
// spatial reference.
#include "selection/column_record_ops.h"
#include "selection/geometry_column_builders.h"
#include "writing/make_geometry.h"
#include "spatial_reference/spatial_reference.h"

#include "stelmar/class_ids.h"
#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

// Each test enters a single-threaded apartment before it makes any host object.
class geometry_columns : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
};

// Uses EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
// return void; on failure the returned pointer is null.
spatial_reference_ptr reference_of(int32_t wkid)
{
    sr_spec spec;
    spec.wkid = wkid;
    spatial_reference_ptr reference;
    EXPECT_TRUE(make_spatial_reference(spec, reference, true)) << wkid;
    return reference;
}

// Type 1 is a point; Z and M are set only when the geometry is made aware of them, and the factory
// argument is null here.
CComPtr<stelmar::geometry> new_point(double x, double y, double z, double m, bool has_z, bool has_m,
                                     stelmar::spatial_reference* sr = nullptr)
{
    CComPtr<stelmar::geometry> made;
    EXPECT_EQ(make_geometry(nullptr, 1, sr, has_z, has_m, &made), S_OK);
    // Stops before the interface query if make_geometry failed, so a null pointer is never
    // dereferenced.
    if (!made) return made;
    CComQIPtr<stelmar::point> point{static_cast<IUnknown*>(made.p)};
    point->put_coords(x, y);
    if (has_z) point->put_z(z);
    if (has_m) point->put_m(m);
    return made;
}

void append_geometry(column_builder& builder, stelmar::geometry* shape)
{
    // Geometries go into a builder as VT_UNKNOWN variants.
    CComVariant value(static_cast<IUnknown*>(shape));
    ASSERT_TRUE(builder.append(value));
}

// A VT_NULL row stands for a missing geometry, as opposed to an empty one.
void append_null(column_builder& builder)
{
    CComVariant value;
    value.vt = VT_NULL;
    ASSERT_TRUE(builder.append(value));
}

// Element i of the record's vector of variants, meaning a column part or a row depending on the
// builder.
const PROPVARIANT& row(const column_record& record, ULONG i) { return record.data.capropvar.pElems[i]; }

std::vector<uint8_t> bytes_of(const PROPVARIANT& pv)
{
    // Anything that is not a byte vector yields no bytes, so later size checks fail instead of
    // reading junk.
    if (pv.vt != (VT_VECTOR | VT_UI1)) return {};
    return {pv.caub.pElems, pv.caub.pElems + pv.caub.cElems};
}

// Reads in host byte order; an offset past the end gives 0 rather than reading out of bounds.
double double_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    double value = 0;
    if (offset + 8 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

uint32_t uint_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A host shape buffer of one part (type 3 polyline, 5 polygon), XY only.
std::vector<uint8_t> one_part_record(int32_t type, const std::vector<std::pair<double, double>>& vertices)
{
    std::vector<uint8_t> bytes;
    auto put = [&](const void* value, size_t size) {
        const auto* p = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), p, p + size);
    };
    double xmin = vertices[0].first, ymin = vertices[0].second, xmax = xmin, ymax = ymin;
    for (auto [x, y] : vertices) {
        xmin = std::min(xmin, x), ymin = std::min(ymin, y), xmax = std::max(xmax, x), ymax = std::max(ymax, y);
    }
    const int32_t parts = 1, count = static_cast<int32_t>(vertices.size()), start = 0;
    put(&type, 4);
    for (double v : {xmin, ymin, xmax, ymax}) put(&v, 8);
    put(&parts, 4);
    put(&count, 4);
    put(&start, 4);
    for (auto [x, y] : vertices) {
        put(&x, 8);
        put(&y, 8);
    }
    return bytes;
}

// Makes an empty geometry of the given class and fills it from the buffer with flags 3, with no Z
// or M.
CComPtr<stelmar::geometry> imported(int type_code, const std::vector<uint8_t>& record)
{
    CComPtr<stelmar::geometry> made;
    EXPECT_EQ(make_geometry(nullptr, type_code, nullptr, false, false, &made), S_OK);
    CComQIPtr<stelmar::shape_buffer> import{static_cast<IUnknown*>(made.p)};
    EXPECT_EQ(import->import_shape_buffer(3, static_cast<LONG>(record.size()), record.data()), S_OK);
    return made;
}

TEST_F(geometry_columns, make_geometry_makes_empty_geometries_of_each_class_as_asked)
{
    spatial_reference_ptr wgs84 = reference_of(4326);
    CComPtr<stelmar::geometry_factory> factory;
    ASSERT_EQ(factory.CoCreateInstance(stelmar::clsid::geometry_factory), S_OK);
    // Tried with no factory and with the host's factory, and both must behave the same.
    for (stelmar::geometry_factory* maker : {static_cast<stelmar::geometry_factory*>(nullptr), factory.p}) {
        for (int type = 1; type <= 4; ++type) {
            // zm bit 1 asks for Z and bit 2 for M: zm = 1 is Z only, 2 is M only, 3 is both.
            for (int zm = 0; zm < 4; ++zm) {
                const bool has_z = zm & 1, has_m = zm & 2;
                CComPtr<stelmar::geometry> made;
                ASSERT_EQ(make_geometry(maker, type, wgs84, has_z, has_m, &made), S_OK) << type;
                LONG made_type = 0;
                VARIANT_BOOL empty = VARIANT_FALSE, z = VARIANT_FALSE, m = VARIANT_FALSE;
                made->get_geometry_type(&made_type);
                made->get_is_empty(&empty);
                CComQIPtr<stelmar::z_aware>(static_cast<IUnknown*>(made.p))->get_z_aware(&z);
                CComQIPtr<stelmar::m_aware>(static_cast<IUnknown*>(made.p))->get_m_aware(&m);
                EXPECT_EQ(made_type, type);
                EXPECT_TRUE(empty);
                EXPECT_EQ(z != 0, has_z) << type << zm;
                EXPECT_EQ(m != 0, has_m) << type << zm;
                CComPtr<stelmar::spatial_reference> carried;
                made->get_spatial_reference(&carried);
                EXPECT_TRUE(carried.IsEqualObject(wgs84)) << "assigned, the same object";
            }
        }
    }
    CComPtr<stelmar::geometry> none;
    // Type codes above 4 are refused, and the out pointer stays null.
    EXPECT_EQ(make_geometry(nullptr, 5, nullptr, false, false, &none), E_NOTIMPL);
    EXPECT_EQ(make_geometry(factory, 5, nullptr, false, false, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    // A null out pointer is rejected before anything is made.
    EXPECT_EQ(make_geometry(nullptr, 2, nullptr, true, true, nullptr), E_POINTER);
}

TEST_F(geometry_columns, point_coordinates_with_z_and_m)
{
    point_column_builder builder(u"Shape", true, true, nullptr);
    append_geometry(builder, new_point(1.5, -2.5, 10, 20, true, true));
    append_null(builder);
    CComPtr<stelmar::geometry> empty;
    ASSERT_EQ(make_geometry(nullptr, 1, nullptr, true, true, &empty), S_OK);
    append_geometry(builder, empty);
    // The record holds one part each for x, y, z and m, and each part has one value per appended
    // row.
    column_record_ptr record(builder.finish());
    ASSERT_EQ(record->data.vt, VT_VECTOR | VT_VARIANT);
    ASSERT_EQ(record->data.capropvar.cElems, 4u);
    const double expected[4] = {1.5, -2.5, 10, 20};
    for (ULONG part = 0; part < 4; ++part) {
        const PROPVARIANT& values = row(*record, part);
        // Three rows per part: the point, the null and the empty point.
        ASSERT_EQ(values.cadbl.cElems, 3u);
        EXPECT_EQ(values.cadbl.pElems[0], expected[part]);
        // The null row must carry this exact bit pattern; the empty geometry is only required to
        // be NaN.
        EXPECT_EQ(std::bit_cast<uint64_t>(values.cadbl.pElems[1]), 0x7FF8000000000000u);
        EXPECT_TRUE(std::isnan(values.cadbl.pElems[2]));
    }
}

TEST_F(geometry_columns, points_are_projected_into_the_output_reference_which_the_record_reports)
{
    spatial_reference_ptr wgs84 = reference_of(4326);
    spatial_reference_ptr web_mercator = reference_of(3857);
    point_column_builder builder(u"Shape", false, false, web_mercator);
    append_geometry(builder, new_point(1, 0, 0, 0, false, false, wgs84));
    column_record_ptr record(builder.finish());
    // Worked: one degree of longitude at the equator is 6378137 × π / 180 ≈ 111319.49 m in Web
    // Mercator.
    EXPECT_NEAR(row(*record, 0).cadbl.pElems[0], 111319.49, 0.01);
    EXPECT_NEAR(row(*record, 1).cadbl.pElems[0], 0.0, 1e-6);

    // The record reports the output reference as two attributes, WKT then WKID.
    ASSERT_EQ(record->attr_values.vt, VT_VECTOR | VT_VARIANT);
    ASSERT_EQ(record->attr_values.capropvar.cElems, 2u);
    const PROPVARIANT& wkt = record->attr_values.capropvar.pElems[0];
    const PROPVARIANT& wkid = record->attr_values.capropvar.pElems[1];
    ASSERT_EQ(wkt.vt, VT_BSTR);
    EXPECT_EQ(winc::utf16_to_utf8(wkt.bstrVal).rfind("PROJCS[", 0), 0u);
    ASSERT_EQ(wkid.vt, VT_I4);
    EXPECT_EQ(wkid.lVal, 3857);
    ASSERT_EQ(record->attr_names.vt, VT_VECTOR | VT_LPSTR);
    EXPECT_STREQ(record->attr_names.calpstr.pElems[0], "WKT");
    EXPECT_STREQ(record->attr_names.calpstr.pElems[1], "WKID");
}

TEST_F(geometry_columns, wkb_of_points_and_of_empty_geometries)
{
    wkb_column_builder builder(u"Shape", 5, false, false, nullptr, false);
    append_geometry(builder, new_point(3, 4, 0, 0, false, false));
    CComPtr<stelmar::geometry> empty;
    ASSERT_EQ(make_geometry(nullptr, 1, nullptr, false, false, &empty), S_OK);
    append_geometry(builder, empty);
    column_record_ptr record(builder.finish());
    ASSERT_EQ(record->data.capropvar.cElems, 2u);

    const std::vector<uint8_t> point = bytes_of(row(*record, 0));
    // Worked: 1 byte-order byte + 4 type bytes + two 8-byte doubles = 21, so x sits at offset 5
    // and y at offset 13.
    ASSERT_EQ(point.size(), 21u);
    // Byte order 1 means little-endian WKB.
    EXPECT_EQ(point[0], 1);
    EXPECT_EQ(uint_at(point, 1), 1u);
    EXPECT_EQ(double_at(point, 5), 3.0);
    EXPECT_EQ(double_at(point, 13), 4.0);

    const std::vector<uint8_t> nan_point = {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F,
                                            0,    0,    0, 0, 0, 0, 0xF8, 0x7F};
    EXPECT_EQ(bytes_of(row(*record, 1)), nan_point);
}

TEST_F(geometry_columns, wkb_of_a_z_aware_point_is_iso_point_z)
{
    wkb_column_builder builder(u"Shape", 5, true, false, nullptr, false);
    append_geometry(builder, new_point(3, 4, 5, 0, true, false));
    column_record_ptr record(builder.finish());
    const std::vector<uint8_t> point = bytes_of(row(*record, 0));
    // Worked: adding Z gives 21 + 8 = 29 bytes, with z at offset 21 after x and y.
    ASSERT_EQ(point.size(), 29u);
    EXPECT_EQ(uint_at(point, 1), 1001u);
    EXPECT_EQ(double_at(point, 21), 5.0);
}

TEST_F(geometry_columns, shape_buffers_import_back_into_the_same_geometry)
{
    // Both values of the builder's last flag must round-trip the point unchanged.
    for (bool densify : {false, true}) {
        shape_buffer_column_builder builder(u"Shape", 5, true, true, nullptr, densify);
        append_geometry(builder, new_point(7, 8, 9, 10, true, true));
        append_null(builder);
        column_record_ptr record(builder.finish());
        // The buffer builder puts all rows into a single part, which holds the vector of rows.
        ASSERT_EQ(record->data.capropvar.cElems, 1u);
        const PROPVARIANT& rows = row(*record, 0);
        ASSERT_EQ(rows.capropvar.cElems, 2u);
        // A null geometry stays VT_NULL instead of becoming an empty buffer.
        EXPECT_EQ(rows.capropvar.pElems[1].vt, VT_NULL);
        const std::vector<uint8_t> bytes = bytes_of(rows.capropvar.pElems[0]);
        ASSERT_FALSE(bytes.empty());

        CComPtr<stelmar::geometry> back;
        // As the table writer does: the geometry of the field, imported with flags 3.
        ASSERT_EQ(make_geometry(nullptr, 1, nullptr, true, true, &back), S_OK);
        CComQIPtr<stelmar::shape_buffer> import{static_cast<IUnknown*>(back.p)};
        ASSERT_EQ(import->import_shape_buffer(3, static_cast<LONG>(bytes.size()), bytes.data()), S_OK);
        CComQIPtr<stelmar::point> point{static_cast<IUnknown*>(back.p)};
        double x = 0, y = 0, z = 0, m = 0;
        point->get_x(&x);
        point->get_y(&y);
        point->get_z(&z);
        point->get_m(&m);
        EXPECT_EQ(x, 7.0);
        EXPECT_EQ(y, 8.0);
        EXPECT_EQ(z, 9.0);
        EXPECT_EQ(m, 10.0);
    }
}

TEST_F(geometry_columns, json_text_with_and_without_the_spatial_reference)
{
    spatial_reference_ptr wgs84 = reference_of(4326);
    for (bool with_sr : {false, true}) {
        json_column_builder builder(u"Shape", 5, false, false, nullptr, false, with_sr);
        append_geometry(builder, new_point(1.25, 2.5, 0, 0, false, false, wgs84));
        append_null(builder);
        append_geometry(builder, new_point(3, 4, 0, 0, false, false, wgs84));
        column_record_ptr record(builder.finish());
        ASSERT_EQ(record->data.capropvar.cElems, 3u);
        const char* const coordinates[] = {"{\"x\":1.25,\"y\":2.5", nullptr, "{\"x\":3,\"y\":4"};
        for (ULONG i : {0u, 2u}) {
            ASSERT_EQ(row(*record, i).vt, VT_LPSTR) << i;
            const std::string text = row(*record, i).pszVal;
            // The text must begin with the coordinates; only with_sr may add anything after them.
            EXPECT_EQ(text.rfind(coordinates[i], 0), 0u) << text;
            if (with_sr) EXPECT_NE(text.find("\"spatialReference\":{\"wkid\":4326"), std::string::npos) << text;
            else EXPECT_EQ(text, std::string(coordinates[i]) + "}");
        }
        EXPECT_EQ(row(*record, 1).vt, VT_NULL);
        // Unlike the point builder, the JSON builder reports no reference attributes.
        EXPECT_EQ(record->attr_values.vt, VT_EMPTY);
    }
}

TEST_F(geometry_columns, wkb_of_lines_and_areas_is_simplified_first)
{
    // A bow tie is not a valid polygon: made valid it is two triangles.
    const std::vector<std::pair<double, double>> bow_tie = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 0}};
    const std::vector<std::pair<double, double>> line = {{0, 0}, {1, 1}, {2, 0}};
    // Here the last builder argument is true, so shapes are simplified before they are written.
    wkb_column_builder areas(u"Shape", 8, false, false, nullptr, true);
    append_geometry(areas, imported(4, one_part_record(5, bow_tie)));
    wkb_column_builder lines(u"Shape", 7, false, false, nullptr, true);
    append_geometry(lines, imported(3, one_part_record(3, line)));
    column_record_ptr area_record(areas.finish());
    column_record_ptr line_record(lines.finish());

    const std::vector<uint8_t> area = bytes_of(row(*area_record, 0));
    // Type 6 and a count of 2 at offset 5, right after the type word: the bow tie became two
    // polygons.
    EXPECT_EQ(uint_at(area, 1), 6u) << "MultiPolygon";
    EXPECT_EQ(uint_at(area, 5), 2u) << "of two polygons";
    const std::vector<uint8_t> polyline = bytes_of(row(*line_record, 0));
    // A valid line stays one LineString of all three points.
    EXPECT_EQ(uint_at(polyline, 1), 2u) << "LineString";
    EXPECT_EQ(uint_at(polyline, 5), 3u);
}

TEST_F(geometry_columns, shape_buffers_of_polylines_are_the_host_record)
{
    const std::vector<uint8_t> record = one_part_record(3, {{0, 0}, {1, 1}, {2, 0}});
    shape_buffer_column_builder builder(u"Shape", 7, false, false, nullptr, false);
    append_geometry(builder, imported(3, record));
    column_record_ptr column(builder.finish());
    const PROPVARIANT& rows = row(*column, 0);
    ASSERT_EQ(rows.capropvar.cElems, 1u);
    // Without simplifying, the buffer comes back byte for byte as it was imported.
    EXPECT_EQ(bytes_of(rows.capropvar.pElems[0]), record);
}

} // namespace
} // namespace tess
