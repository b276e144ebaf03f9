// Table selection over the real stand-in host and GDAL: point feature
// classes in a GeoPackage and a file geodatabase read into columns as
// coordinates and as WKB, with Z and M, projected or not, filtered by a where
// clause, and restricted to a layer's selection in the host's open map.
#include "datasets/host_dataset_object.h"
#include "entry/nuvex_host_api.h"
#include "entry/process_mode.h"

#include "open_map_fixture.h"
#include "opened_dataset.h"
#include "record_contents.h"

#include "stelmar/class_ids.h"
#include "stelmar/map_layers.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;
using ::testing::HasSubstr;

// Rows written to each point store by the fixture tool.
constexpr int point_rows = 60;

// The records of one selection, freed as the R side frees them.
struct columns {
    // Owns the records from one select call.
    explicit columns(std::vector<column_record*> records) : records(std::move(records)) {}
    ~columns()
    {
        // Each record's four PROPVARIANTs are cleared before the record is deleted.
        for (column_record* record : records) {
            PropVariantClear(&record->data);
            PropVariantClear(&record->part_names);
            PropVariantClear(&record->attr_values);
            PropVariantClear(&record->attr_names);
            delete record;
        }
    }
    // Copying would free the same records twice.
    columns(const columns&) = delete;
    columns& operator=(const columns&) = delete;
    size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    // at() throws on a bad index rather than reading past the records.
    const column_record& operator[](size_t i) const { return *records.at(i); }
    std::vector<column_record*> records;
};

// Row i of the point fixture, as the generator writes it.
int32_t count_of(int i) { return i; }
double value_of(int i) { return i * 0.25; }
std::string name_of(int i) { return "p" + std::to_string(i); }
// With 60 rows, i % 1000 is i and i / 1000 is 0. Row 7, for example, is at -119.993, 30.
double x_of(int i) { return -120.0 + (i % 1000) * 0.001; }
double y_of(int i) { return 30.0 + (i / 1000) * 0.001; }
// Seconds since 1970-01-01 00:00 of the row's day; years 1950 to 2029.
double seconds_of(int i)
{
    std::tm day{};
    // Row 1 is 1951-02-02 01:01:01, before 1970, and row 25 is 1975-02-26 01:25:25, after it.
    // timegm reads the fields as UTC.
    day.tm_year = 1950 + i % 80 - 1900;
    day.tm_mon = i % 12;
    day.tm_mday = 1 + i % 28;
    day.tm_hour = i % 24;
    day.tm_min = i % 60;
    day.tm_sec = i % 60;
    return double(timegm(&day));
}

std::vector<double> parts_at(const column_record& record, size_t part)
{
    const std::vector<const PROPVARIANT*> parts = elements_of(record.data);
    // The data holds one vector per part, such as x then y. A part past the end gives an empty
    // list.
    return part < parts.size() ? doubles_of(*parts[part]) : std::vector<double>{};
}

double double_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    double value = std::nan("");
    // A buffer too short for 8 bytes at the offset gives NaN, which fails any EXPECT_NEAR.
    if (offset + 8 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

class host_selection : public ::testing::Test {
protected:
    // The stores are built once for the whole suite and removed in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("host-selection-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        generate("point-rows-gpkg", folder_ / "points.gpkg", point_rows);
        generate("point-rows-gdb", folder_ / "points.gdb", point_rows);
        // Holds wells, roads and owners, each with 5 rows.
        generate("catalog-gdb", folder_ / "catalog.gdb", 5);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override
    {
        // The open-map tests turn in_process_mode on. Resetting it here keeps later tests on the
        // path-opened datasets.
        in_process_mode = false;
        CoUninitialize();
    }

    static std::u16string path(const std::string& inside) { return wide(folder_ / inside); }

    static void generate(const char* kind, const std::filesystem::path& target, int rows)
    {
        const std::string command =
            std::string(TESS_FIXTURES_TOOL) + " " + kind + " '" + target.string() + "' " + std::to_string(rows);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static inline std::filesystem::path folder_;
    // The same rows in two formats, which each test walks through in turn.
    static inline const char* const point_stores[] = {"points.gpkg/points", "points.gdb/points"};
};

TEST_F(host_selection, point_feature_classes_give_their_attributes_and_coordinates)
{
    for (const char* store : point_stores) {
        opened_dataset points(path(store));
        ASSERT_TRUE(points) << store;
        // Format 0 gives coordinates as columns, while format 1 in wkb_gives_one_point_per_row
        // gives WKB.
        columns result(points->select({u"count", u"value", u"name", u"day", u"Shape"}, u"", false, {}, false, 0));
        // One record comes back per field asked for.
        ASSERT_EQ(result.size(), 5u) << store << ": " << winc::utf16_to_utf8(nuvex_host_api_object()->last_error());
        std::vector<int32_t> counts;
        std::vector<double> values, seconds, xs, ys;
        std::vector<std::string> names;
        for (int i = 0; i < point_rows; ++i) {
            counts.push_back(count_of(i));
            values.push_back(value_of(i));
            names.push_back(name_of(i));
            seconds.push_back(seconds_of(i));
            xs.push_back(x_of(i));
            ys.push_back(y_of(i));
        }
        EXPECT_EQ(result[0].kind, column_kind::integer);
        EXPECT_EQ(ints_of(result[0].data), counts) << store;
        EXPECT_EQ(doubles_of(result[1].data), values) << store;
        EXPECT_EQ(strings_of(result[2].data), names) << store;
        EXPECT_EQ(result[3].kind, column_kind::date);
        // GDAL's file geodatabase driver (3.6) hands dates before 1970 back a
        // second late, as its own tools show; the GeoPackage keeps them exact.
        const double slack = std::string(store).find(".gdb") != std::string::npos ? 1.0 : 0.0;
        const std::vector<double> days = doubles_of(result[3].data);
        ASSERT_EQ(days.size(), seconds.size()) << store;
        for (size_t i = 0; i < days.size(); ++i)
            EXPECT_NEAR(days[i], seconds[i], slack) << store << " row " << i << ": dates before and after 1970";
        // These two checks make sure the dates span 1970, since the gdb slack above matters only
        // before it.
        EXPECT_LT(seconds_of(1), 0);
        EXPECT_GT(seconds_of(25), 0);

        const column_record& shape = result[4];
        EXPECT_EQ(shape.kind, column_kind::point);
        // A point field splits into an x part and a y part, each holding one value per row.
        EXPECT_EQ(strings_of(shape.part_names), (std::vector<std::string>{"x", "y"})) << store;
        ASSERT_EQ(parts_at(shape, 0).size(), size_t(point_rows));
        for (int i = 0; i < point_rows; ++i) {
            EXPECT_NEAR(parts_at(shape, 0)[i], xs[i], 1e-9) << store << " row " << i;
            EXPECT_NEAR(parts_at(shape, 1)[i], ys[i], 1e-9) << store << " row " << i;
        }
        // No output reference asked for: none reported, not even the data's own.
        EXPECT_EQ(shape.attr_values.vt, VT_EMPTY);
        EXPECT_EQ(shape.attr_names.vt, VT_EMPTY);
    }
}

TEST_F(host_selection, wkb_gives_one_point_per_row)
{
    for (const char* store : point_stores) {
        opened_dataset points(path(store));
        ASSERT_TRUE(points) << store;
        // Format 1 gives one WKB buffer per row and no part names.
        columns result(points->select({u"Shape"}, u"", false, {}, false, 1));
        ASSERT_EQ(result.size(), 1u) << store;
        EXPECT_EQ(result[0].part_names.vt, VT_EMPTY);
        const std::vector<const PROPVARIANT*> rows = elements_of(result[0].data);
        ASSERT_EQ(rows.size(), size_t(point_rows)) << store;
        for (int i : {0, 7, point_rows - 1}) {
            const std::vector<uint8_t> bytes = bytes_of(*rows[size_t(i)]);
            // 21 bytes: a byte-order byte, a 4-byte type and two 8-byte doubles.
            ASSERT_EQ(bytes.size(), 21u) << store << " row " << i;
            // 1 marks little-endian, and type 1 as a little-endian uint32 marks a Point.
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{1, 1, 0, 0, 0}));
            EXPECT_NEAR(double_at(bytes, 5), x_of(i), 1e-9);
            EXPECT_NEAR(double_at(bytes, 13), y_of(i), 1e-9);
        }
    }
}

TEST_F(host_selection, geometry_with_z_and_m_as_the_field_has_them)
{
    opened_dataset wells(path("catalog.gdb/wells")); // points with M
    ASSERT_TRUE(wells);
    columns points(wells->select({u"Shape", u"count"}, u"", false, {}, false, 0));
    ASSERT_EQ(points.size(), 2u);
    // A field with M adds an m part after x and y.
    EXPECT_EQ(strings_of(points[0].part_names), (std::vector<std::string>{"x", "y", "m"}));
    EXPECT_EQ(parts_at(points[0], 0).size(), 5u);
    EXPECT_EQ(vector_count(points[1].data), 5u);

    opened_dataset roads(path("catalog.gdb/network/roads")); // polylines with Z
    ASSERT_TRUE(roads);
    columns lines(roads->select({u"Shape"}, u"", false, {}, false, 0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, column_kind::polyline);
    // Polylines come as a single shape_buffer part holding one byte buffer per row, 5 here.
    EXPECT_EQ(strings_of(lines[0].part_names), (std::vector<std::string>{"shape_buffer"}));
    const std::vector<const PROPVARIANT*> outer = elements_of(lines[0].data);
    ASSERT_EQ(outer.size(), 1u);
    const std::vector<const PROPVARIANT*> buffers = elements_of(*outer[0]);
    ASSERT_EQ(buffers.size(), 5u);
    for (const PROPVARIANT* buffer : buffers) EXPECT_GT(bytes_of(*buffer).size(), 0u);
}

TEST_F(host_selection, an_output_reference_projects_and_is_reported_an_empty_one_is_none)
{
    opened_dataset points(path("points.gpkg/points"));
    ASSERT_TRUE(points);
    sr_spec none;
    // WKID 0 stands for no output reference, so the data's own coordinates and no attributes come
    // back.
    none.wkid = 0;
    columns unprojected(points->select({u"Shape"}, u"", false, none, false, 0));
    ASSERT_EQ(unprojected.size(), 1u);
    EXPECT_NEAR(parts_at(unprojected[0], 0).at(0), x_of(0), 1e-9);
    EXPECT_EQ(unprojected[0].attr_values.vt, VT_EMPTY);
    EXPECT_EQ(unprojected[0].attr_names.vt, VT_EMPTY);

    sr_spec web_mercator;
    web_mercator.wkid = 3857;
    for (int format : {0, 1}) {
        columns projected(points->select({u"Shape"}, u"", false, web_mercator, false, format));
        ASSERT_EQ(projected.size(), 1u) << format;
        constexpr double radius = 6378137.0;
        // Spherical Web Mercator. For row 0, -120 and 30, x is about -13358338.9 and y is 6378137
        // * ln(tan 60°), about 3503549.8.
        const double x = radius * x_of(0) * std::numbers::pi / 180;
        const double y = radius * std::log(std::tan(std::numbers::pi / 4 + y_of(0) * std::numbers::pi / 360));
        if (format == 0) {
            EXPECT_NEAR(parts_at(projected[0], 0).at(0), x, 1e-3);
            EXPECT_NEAR(parts_at(projected[0], 1).at(0), y, 1e-3);
        } else {
            const std::vector<uint8_t> bytes = bytes_of(*elements_of(projected[0].data).at(0));
            EXPECT_NEAR(double_at(bytes, 5), x, 1e-3);
            EXPECT_NEAR(double_at(bytes, 13), y, 1e-3);
        }
        // A projected selection reports the reference as two named attributes, a WKT string and
        // the WKID as an integer.
        EXPECT_EQ(strings_of(projected[0].attr_names), (std::vector<std::string>{"WKT", "WKID"}));
        const std::vector<const PROPVARIANT*> attributes = elements_of(projected[0].attr_values);
        ASSERT_EQ(attributes.size(), 2u);
        ASSERT_EQ(attributes[0]->vt, VT_BSTR);
        EXPECT_THAT(winc::utf16_to_utf8(attributes[0]->bstrVal), HasSubstr("Mercator"));
        EXPECT_EQ(attributes[1]->vt, VT_I4);
        EXPECT_EQ(attributes[1]->lVal, 3857);
    }
}

TEST_F(host_selection, a_where_clause_selects_rows_in_either_store)
{
    for (const char* store : point_stores) {
        opened_dataset points(path(store));
        ASSERT_TRUE(points) << store;
        columns some(points->select({u"count", u"name"}, u"count >= 10 AND count < 13", false, {}, false, 0));
        ASSERT_EQ(some.size(), 2u) << store;
        EXPECT_EQ(ints_of(some[0].data), (std::vector<int32_t>{10, 11, 12})) << store;
        EXPECT_EQ(strings_of(some[1].data), (std::vector<std::string>{"p10", "p11", "p12"})) << store;

        // The where clause may filter on a field that is not among those read.
        columns by_other(points->select({u"name"}, u"count >= 10 AND count < 13", false, {}, false, 0));
        ASSERT_EQ(by_other.size(), 1u) << store;
        EXPECT_EQ(strings_of(by_other[0].data), (std::vector<std::string>{"p10", "p11", "p12"}))
            << store << ": a where clause on a field that is not read";

        columns none(points->select({u"count", u"Shape"}, u"count < 0", false, {}, false, 0));
        // With no row matching, each field still gets its record, with empty data.
        ASSERT_EQ(none.size(), 2u) << store << ": one record per field, each without rows";
        EXPECT_EQ(vector_count(none[0].data), 0u);
        EXPECT_EQ(parts_at(none[1], 0).size(), 0u);

        nuvex_host_api_object()->last_error();
        // A where clause that does not parse gives no records and leaves a message in last_error.
        columns broken(points->select({u"count"}, u"count >>> 'x", false, {}, false, 0));
        EXPECT_TRUE(broken.empty()) << store;
        EXPECT_FALSE(nuvex_host_api_object()->last_error().empty()) << store << ": the host says why";

        columns unknown(points->select({u"nothing", u"count"}, u"count = 3", false, {}, false, 0));
        // An unknown field is dropped while the known one is still read.
        ASSERT_EQ(unknown.size(), 1u) << store;
        EXPECT_EQ(unknown[0].name, u"count");

        nuvex_host_api_object()->last_error();
        columns only_unknown(points->select({u"nothing", u"nor_this"}, u"", false, {}, false, 0));
        EXPECT_TRUE(only_unknown.empty()) << store;
        // When no field is known the selection fails, and every missing name is listed.
        EXPECT_EQ(nuvex_host_api_object()->last_error(), u"fields 'nothing', 'nor_this' not found") << store;
    }
}

TEST_F(host_selection, a_table_reads_like_a_feature_class)
{
    opened_dataset owners(path("catalog.gdb/owners"));
    ASSERT_TRUE(owners);
    // The selected flag is true, but a dataset opened from a path has no selection, so every row
    // is read.
    columns result(owners->select({u"name", u"count", u"value"}, u"", true, {}, false, 0));
    ASSERT_EQ(result.size(), 3u) << "selected on a dataset opened from a path reads every row";
    EXPECT_EQ(strings_of(result[0].data), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(ints_of(result[1].data), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

class open_map_selection : public with_open_map<host_selection> {
protected:
    using with_open_map::add_layer;
    // Every layer these tests add is a feature layer.
    void add_layer(const std::u16string& name, const std::u16string& catalog_path)
    {
        add_layer(name, stelmar::layer_kind::feature, catalog_path);
    }

    // The user selects the rows of these ids; no list clears the selection.
    void select_ids(const std::u16string& name, const std::vector<LONG>* ids)
    {
        CComBSTR name_text(static_cast<int>(name.size()), name.data());
        // A null list clears the selection, unlike an empty one, which selects no row.
        if (!ids) {
            ASSERT_EQ(map->select_ids(name_text, nullptr), S_OK);
            return;
        }
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids->size()));
        ASSERT_TRUE(array);
        for (LONG i = 0; i < LONG(ids->size()); ++i) {
            LONG id = (*ids)[size_t(i)];
            // SafeArrayPutElement copies each id into the array, and the array is destroyed once
            // select_ids has returned.
            SafeArrayPutElement(array, &i, &id);
        }
        EXPECT_EQ(map->select_ids(name_text, array), S_OK);
        SafeArrayDestroy(array);
    }
};

TEST_F(open_map_selection, selected_reads_the_rows_the_user_selected_in_the_layer)
{
    for (const char* store : point_stores) {
        add_layer(u"Points", path(store));
        // In process mode the layer name opens the map's layer, so its selection applies.
        in_process_mode = true;
        opened_dataset layer(u"Points");
        ASSERT_TRUE(layer) << store;

        // Object ids count from 1; the count field from 0.
        const std::vector<LONG> picked = {9, 2, 5};
        // Ids 9, 2 and 5 are counts 8, 1 and 4, which come back in ascending order as 1, 4, 8.
        select_ids(u"Points", &picked);
        const struct {
            const char16_t* where;
            bool selected;
            std::vector<int32_t> counts;
        } cases[] = {
            {u"", true, {1, 4, 8}},
            {u"count > 3", true, {4, 8}},
            {u"count < 3", false, {0, 1, 2}},
        };
        for (const auto& c : cases) {
            columns result(layer->select({u"count", u"Shape"}, c.where, c.selected, {}, false, 0));
            ASSERT_EQ(result.size(), 2u) << store;
            EXPECT_EQ(ints_of(result[0].data), c.counts) << store << " where " << winc::utf16_to_utf8(c.where);
            EXPECT_EQ(parts_at(result[1], 0).size(), c.counts.size());
        }

        const std::vector<LONG> nothing;
        select_ids(u"Points", &nothing);
        columns empty(layer->select({u"count"}, u"", true, {}, false, 0));
        ASSERT_EQ(empty.size(), 1u) << store;
        EXPECT_EQ(vector_count(empty[0].data), 0u) << store << ": an empty selection selects no row";

        select_ids(u"Points", nullptr);
        columns all(layer->select({u"count"}, u"", true, {}, false, 0));
        ASSERT_EQ(all.size(), 1u) << store;
        EXPECT_EQ(vector_count(all[0].data), size_t(point_rows)) << store << ": no selection reads every row";
        // Clearing the map lets the next store add its own Points layer.
        map->clear();
    }
}

} // namespace
} // namespace tess
