// The table writer over the real stand-in host: tables and feature classes
// written into GeoPackage, SQLite and file-geodatabase targets (also inside a
// feature dataset), their containers made on the way, and what was stored
// read back with plain GDAL by a program of its own.
#include "entry/nuvex_host_api.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/text.h"

#include "../../winc/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The writer is released through its own destroy call rather than delete, so every writer_ptr that
// goes out of scope, or is reset, hands the object back to the host that made it.
struct destroys {
    void operator()(table_writer* w) const { w->destroy(1); }
};
using writer_ptr = std::unique_ptr<table_writer, destroys>;

// The lines tess-readback prints for `arguments`.
std::vector<std::string> readback_lines(const std::string& arguments)
{
    // TESS_READBACK_TOOL comes from the build; the arguments are appended as shell text, so
    // callers quote them themselves.
    const std::string command = std::string(TESS_READBACK_TOOL) + " " + arguments;
    std::vector<std::string> lines;
    // If the tool cannot be started, the empty vector comes back and every ElementsAre or size
    // check on it fails, which makes a missing tool show up as a test failure.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[1 << 16];
    // fgets stops at 65535 characters, so a line longer than the buffer comes back as several
    // entries; the 300-character note column stays well inside this limit.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// The lines tess-readback prints for one layer of a store.
std::vector<std::string> read_back(const std::string& store, const std::string& layer)
{
    // Each argument is wrapped in single quotes so that scratch paths with spaces reach the tool
    // as a single word each.
    return readback_lines("'" + store + "' '" + layer + "'");
}

// What tess-readback finds of a GeoPackage layer's spatial index (its
// `index` lines), with the rectangle minx 10 miny 1 maxx 25 maxy 6.
std::vector<std::string> index_check(const std::string& store, const std::string& layer)
{
    return readback_lines("index '" + store + "' '" + layer + "' 10 1 25 6");
}

// Host shape buffers (little-endian records), enough for these tests.
class shape_bytes {
public:
    // Each appender copies the value's bytes as they lie in memory and returns the builder, so
    // calls chain in record order, as in square below.
    shape_bytes& u32(uint32_t v) { return raw(&v, 4); }
    shape_bytes& i32(int32_t v) { return raw(&v, 4); }
    shape_bytes& f64(double v) { return raw(&v, 8); }
    std::vector<uint8_t> bytes;

private:
    shape_bytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

// One ring, clockwise, closed: an outer ring.
std::vector<uint8_t> square(double x0, double y0, double size)
{
    shape_bytes s;
    // The header is a type word, the bounding box (xmin ymin xmax ymax), then 1, 5 and 0: one part
    // of five points that starts at point 0. Only after this come the coordinate pairs.
    s.u32(5).f64(x0).f64(y0).f64(x0 + size).f64(y0 + size).i32(1).i32(5).i32(0);
    // Walked in this order, (x0,y0) to (x0,y0+size) to the far corner and back down, the ring
    // turns clockwise, and the first point is repeated to close it.
    const double xs[] = {x0, x0, x0 + size, x0 + size, x0};
    const double ys[] = {y0, y0 + size, y0 + size, y0, y0};
    for (int i = 0; i < 5; ++i) s.f64(xs[i]).f64(ys[i]);
    return s.bytes;
}

// The ring (0,0) to (2,2) to (2,0) to (0,2) to (0,0) crosses itself at (1,1), so the polygon is
// not simple. The validity test relies on this.
std::vector<uint8_t> bow_tie()
{
    shape_bytes s;
    s.u32(5).f64(0).f64(0).f64(2).f64(2).i32(1).i32(5).i32(0);
    const double xs[] = {0, 2, 2, 0, 0};
    const double ys[] = {0, 2, 0, 2, 0};
    for (int i = 0; i < 5; ++i) s.f64(xs[i]).f64(ys[i]);
    return s.bytes;
}

// A one-part, two-point line from (0,0) to (1,1); the 0x80000000 bit is set on its type word, and
// the host reads it back as MULTILINESTRING Z.
std::vector<uint8_t> line_z(double z0, double z1)
{
    shape_bytes s;
    s.u32(3 | 0x80000000u).f64(0).f64(0).f64(1).f64(1).i32(1).i32(2).i32(0);
    s.f64(0).f64(0).f64(1).f64(1);
    // After the x,y pairs comes the z range, smallest first, then one z per point in point order.
    // For line_z(5, 6) this is 5 6 5 6, read back as (0 0 5,1 1 6).
    s.f64(std::min(z0, z1)).f64(std::max(z0, z1)).f64(z0).f64(z1);
    return s.bytes;
}

// An OLE date counts days from 1899-12-30 and uses the fraction for the time of day. For example,
// 45351.5 is noon on 2024-02-29.
CComVariant date_value(double ole)
{
    CComVariant v(ole, VT_DATE);
    return v;
}

CComVariant null_value()
{
    CComVariant v;
    // A default CComVariant is VT_EMPTY; VT_NULL is set here explicitly, because the tests use it
    // to write a database NULL.
    v.vt = VT_NULL;
    return v;
}

// The variant is taken by value, so its address stays valid for the set_value call even when the
// caller passes a temporary.
bool put(table_writer& writer, int field, CComVariant value) { return writer.set_value(field, &value); }

class host_writer : public ::testing::Test {
protected:
    // Every test runs inside its own single-threaded COM apartment; TearDown balances this call.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // With an empty spec the writer is made as a table, otherwise as a feature class. A wkid of 0
    // passes no reference code, and validate is handed to create_table unchanged. The path is
    // joined to the scratch folder.
    writer_ptr make(const std::string& relative, const std::string& spec = "", int wkid = 0, bool validate = false)
    {
        shape_spec shape;
        shape.geometry_spec = spec;
        shape.sr.wkid = wkid;
        return writer_ptr(api()->create_table(winc::utf8_to_utf16(scratch / relative), shape, validate));
    }
    static host_api* api() { return nuvex_host_api_object(); }
    static std::string last_error() { return winc::utf16_to_utf8(api()->last_error()); }

    // Writes the attribute columns every store test writes: an integer, a
    // double, a string, a long string and a date, three rows.
    static void write_attributes(table_writer& writer)
    {
        // In a table the first added field gets index 1; in the feature class tests below, the
        // first added field gets 2.
        ASSERT_EQ(writer.add_field(u"count", "Integer", 0), 1);
        ASSERT_EQ(writer.add_field(u"ratio", "Double", 0), 2);
        ASSERT_EQ(writer.add_field(u"label", "String", 0), 3);
        ASSERT_EQ(writer.add_field(u"note", "String", 512), 4);
        ASSERT_EQ(writer.add_field(u"day", "Date", 0), 5);
        ASSERT_TRUE(writer.create()) << last_error();
        ASSERT_TRUE(put(writer, 1, CComVariant(7, VT_I4)));
        ASSERT_TRUE(put(writer, 2, CComVariant(1.5)));
        ASSERT_TRUE(put(writer, 3, CComVariant(u"Z\u00fcrich \u6771\u4eac")));
        ASSERT_TRUE(put(writer, 4, CComVariant(std::u16string(300, u'x').c_str())));
        // 2024-02-29 12:00:01
        ASSERT_TRUE(put(writer, 5, date_value(45351.5 + 1.0 / 86400)));
        ASSERT_TRUE(writer.store_row()) << last_error();
        // Row 2 sets all five fields to NULL. Row 3 then sets only fields 1, 3 and 5, so ratio and
        // note keep row 2's NULLs; the expected row 3 relies on this.
        for (int field = 1; field <= 5; ++field) ASSERT_TRUE(put(writer, field, null_value()));
        ASSERT_TRUE(writer.store_row());
        ASSERT_TRUE(put(writer, 1, CComVariant(-3, VT_I4)));
        // The empty string is stored as an empty value, not as NULL; the expected row 3 shows it
        // as "||".
        ASSERT_TRUE(put(writer, 3, CComVariant(u"")));
        // 1899-12-29 23:59:59: a day back, and the time of day forward
        ASSERT_TRUE(put(writer, 5, date_value(-2.0 + 1.0 / 86400)));
        ASSERT_TRUE(writer.store_row());
    }

    winc_test::scratch_folder scratch;
};

TEST_F(host_writer, a_table_in_a_new_geopackage)
{
    writer_ptr writer = make("out.gpkg/plain");
    ASSERT_TRUE(writer) << last_error();
    // The GeoPackage file exists already after create_table, before create is called.
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out.gpkg"));
    write_attributes(*writer);
    // A null return from close means it succeeded; the table test relies on that.
    EXPECT_EQ(writer->close(), nullptr);
    EXPECT_FALSE(writer->rows_lost());

    EXPECT_THAT(read_back(scratch / "out.gpkg", "plain"),
                ElementsAre("layer plain geometry None srs none", "field count Integer width 0 nullable",
                            "field ratio Real width 0 nullable", "field label String width 255 nullable",
                            "field note String width 512 nullable", "field day DateTime width 0 nullable",
                            "row 1: 7|1.5|Z\u00fcrich \u6771\u4eac|" + std::string(300, 'x') +
                                "|2024-02-29 12:00:01.000|NULL",
                            "row 2: NULL|NULL|NULL|NULL|NULL|NULL",
                            "row 3: -3|NULL||NULL|1899-12-29 23:59:59.000|NULL"));
}

TEST_F(host_writer, a_point_feature_class_with_z_in_a_new_sqlite_file)
{
    writer_ptr writer = make("out.sqlite/wells", "Point:Z", 4326);
    ASSERT_TRUE(writer) << last_error();
    ASSERT_TRUE(std::filesystem::is_regular_file(scratch / "out.sqlite"));
    ASSERT_EQ(writer->add_field(u"name", "String", 0), 2);
    ASSERT_TRUE(writer->create()) << last_error();
    ASSERT_TRUE(put(*writer, 2, CComVariant(u"first")));
    // The fourth coordinate is NaN, and only x, y and z show up in the stored point.
    ASSERT_TRUE(writer->insert_point({1, 2, 3, nan}));
    ASSERT_TRUE(writer->store_row());
    ASSERT_TRUE(put(*writer, 2, CComVariant(u"empty")));
    // An empty point is still a row; only the prefix of its line is checked.
    ASSERT_TRUE(writer->insert_point({}));
    ASSERT_TRUE(writer->store_row());
    // Only x and y are given, so the check stops at "POINT Z (4 5 " and leaves z unchecked.
    ASSERT_TRUE(writer->insert_point({4, 5}));
    ASSERT_TRUE(writer->store_row());
    EXPECT_TRUE(writer->last_error()->empty());
    writer->close();
    EXPECT_FALSE(writer->rows_lost());

    const std::vector<std::string> lines = read_back(scratch / "out.sqlite", "wells");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "layer wells geometry 3D Point srs 4326");
    EXPECT_EQ(lines[2], "row 1: first|POINT Z (1 2 3)");
    EXPECT_THAT(lines[3], StartsWith("row 2: empty|"));
    // The third row keeps the second row's name: the row buffer is reused.
    EXPECT_THAT(lines[4], StartsWith("row 3: empty|POINT Z (4 5 "));
}

TEST_F(host_writer, a_table_and_a_polygon_class_in_a_new_file_geodatabase)
{
    writer_ptr table = make("out.gdb/owners");
    ASSERT_TRUE(table) << last_error();
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "out.gdb"));
    write_attributes(*table);
    table->close();
    EXPECT_FALSE(table->rows_lost());
    table.reset();
    const std::vector<std::string> rows = read_back(scratch / "out.gdb", "owners");
    // Nine lines: the layer line, five field lines and three rows. Row 1 is therefore at index 6.
    ASSERT_EQ(rows.size(), 9u) << ::testing::PrintToString(rows);
    EXPECT_THAT(rows[6], StartsWith("row 1: 7|1.5|Z\u00fcrich \u6771\u4eac|"));
    EXPECT_THAT(rows[6], HasSubstr("|2024-02-29 12:00:01.000|"));

    writer_ptr zones = make("out.gdb/zones", "Polygon", 2056);
    ASSERT_TRUE(zones) << last_error();
    ASSERT_EQ(zones->add_field(u"id", "Integer", 0), 2);
    ASSERT_TRUE(zones->create()) << last_error();
    ASSERT_TRUE(put(*zones, 2, CComVariant(1, VT_I4)));
    ASSERT_TRUE(zones->insert_shape(square(0, 0, 10)));
    ASSERT_TRUE(zones->store_row());
    ASSERT_TRUE(put(*zones, 2, CComVariant(2, VT_I4)));
    // An empty buffer is accepted, and the row is stored with a NULL geometry, as row 2 below
    // shows.
    ASSERT_TRUE(zones->insert_shape({}));
    ASSERT_TRUE(zones->store_row());
    // A truncated buffer fails the row; nothing is stored for it.
    std::vector<uint8_t> truncated = square(0, 0, 1);
    // The bounding box runs to byte 36 (4 + 4×8), so cutting the buffer to 30 bytes cuts it inside
    // the box, before the part and point counts.
    truncated.resize(30);
    EXPECT_FALSE(zones->insert_shape(truncated));
    zones->close();
    EXPECT_FALSE(zones->rows_lost());

    EXPECT_THAT(read_back(scratch / "out.gdb", "zones"),
                ElementsAre("layer zones geometry Multi Polygon srs 2056", "field id Integer width 0 nullable",
                            "row 1: 1|MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0)))", "row 2: 2|NULL"));
}

TEST_F(host_writer, a_feature_class_in_a_feature_dataset_made_on_the_way)
{
    // Both the geodatabase and the network feature dataset are missing here; make creates them on
    // the way.
    writer_ptr roads = make("net.gdb/network/roads", "Polyline:Z", 26911);
    ASSERT_TRUE(roads) << last_error();
    ASSERT_TRUE(roads->create()) << last_error();
    ASSERT_TRUE(roads->insert_shape(line_z(5, 6)));
    ASSERT_TRUE(roads->store_row());
    roads->close();
    roads.reset();

    // A second class goes into the feature dataset that is there now.
    writer_ptr rails = make("net.gdb/network/rails", "Polyline:Z", 26911);
    ASSERT_TRUE(rails) << last_error();
    ASSERT_TRUE(rails->create()) << last_error();
    rails->close();
    rails.reset();

    EXPECT_THAT(read_back(scratch / "net.gdb", "roads"),
                ElementsAre("layer roads geometry 3D Multi Line String srs 26911", "group network",
                            "row 1: MULTILINESTRING Z ((0 0 5,1 1 6))"));
    EXPECT_THAT(read_back(scratch / "net.gdb", "rails"),
                ElementsAre("layer rails geometry 3D Multi Line String srs 26911", "group network"));

    // A table has no place in a feature dataset.
    EXPECT_FALSE(make("net.gdb/network/owners"));
    // The refusal comes from create_table itself: make returns null, and the reason is read from
    // the api's last error.
    EXPECT_EQ(last_error(), "'" + (scratch / "net.gdb/network/owners") +
                                "' lies in a feature dataset, which holds feature classes, not tables");
}

TEST_F(host_writer, a_path_that_names_no_table_or_feature_class_is_refused_with_why_and_makes_nothing)
{
    const struct {
        const char* relative;
        const char* spec;
        const char* reason;
    } cases[] = {
        {"x", "", "' names no table or feature class container"},
        {"roads.shp", "Point", "' names no table or feature class container"},
        {"deep.gpkg/a/b", "", "' names no table or feature class container"},
        {"new.gpkg/", "Point", "' names no dataset: its last element is empty"},
        {"new.gdb/network/owners", "", "' lies in a feature dataset, which holds feature classes, not tables"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(make(c.relative, c.spec)) << c.relative;
        EXPECT_EQ(last_error(), "'" + (scratch / c.relative) + c.reason);
    }
    // None of the refused cases above, nor any earlier step, may have made a file or folder in the
    // scratch folder.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(scratch / "")));
}

TEST_F(host_writer, the_hosts_field_names_are_used_and_values_follow_them)
{
    writer_ptr writer = make("names.gdb/t");
    ASSERT_TRUE(writer) << last_error();
    // The space in this name becomes an underscore in the store. The second "data" is renamed
    // data_1, and values still go by the indices add_field returned.
    ASSERT_EQ(writer->add_field(u"two words", "Integer", 0), 1);
    ASSERT_EQ(writer->add_field(u"data", "Integer", 0), 2);
    ASSERT_EQ(writer->add_field(u"data", "Double", 0), 3);
    ASSERT_TRUE(writer->create()) << last_error();
    ASSERT_TRUE(put(*writer, 1, CComVariant(1, VT_I4)));
    ASSERT_TRUE(put(*writer, 2, CComVariant(2, VT_I4)));
    ASSERT_TRUE(put(*writer, 3, CComVariant(3.5)));
    ASSERT_TRUE(writer->store_row());
    writer->close();
    const std::vector<std::string> lines = read_back(scratch / "names.gdb", "t");
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "field two_words Integer width 0 nullable");
    EXPECT_EQ(lines[2], "field data Integer width 0 nullable");
    EXPECT_THAT(lines[3], StartsWith("field data_1 Real"));
    EXPECT_EQ(lines[4], "row 1: 1|2|3.5|NULL");
}

TEST_F(host_writer, shapes_that_are_not_simple_warn_once_or_are_simplified)
{
    writer_ptr kept = make("v.gpkg/kept", "Polygon");
    ASSERT_TRUE(kept && kept->create()) << last_error();
    ASSERT_TRUE(kept->insert_shape(bow_tie()));
    ASSERT_TRUE(kept->store_row());
    // The self-intersecting ring is stored as given, and the writer keeps the warning on its own
    // last_error while the row still succeeds.
    EXPECT_EQ(*kept->last_error(), "geometry is not valid, it may be necessary to use argument 'validate = TRUE' to "
                                   "enforce topological consistency");
    kept->close();

    // With validate true the same ring is repaired without a warning. The read back is the layer
    // line and one row, two lines in all.
    writer_ptr simplified = make("v.gpkg/simplified", "Polygon", 0, true);
    ASSERT_TRUE(simplified && simplified->create()) << last_error();
    ASSERT_TRUE(simplified->insert_shape(bow_tie()));
    ASSERT_TRUE(simplified->store_row());
    EXPECT_TRUE(simplified->last_error()->empty());
    simplified->close();
    EXPECT_EQ(read_back(scratch / "v.gpkg", "simplified").size(), 2u);
}

TEST_F(host_writer, an_existing_name_or_a_missing_folder_is_refused_with_a_text)
{
    writer_ptr first = make("dup.gpkg/t");
    ASSERT_TRUE(first && first->create()) << last_error();
    first->close();
    // make only opens the container, so it succeeds for a name that is already taken; the clash
    // comes out at create.
    writer_ptr second = make("dup.gpkg/t");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->create());
    EXPECT_NE(last_error(), "");

    // A missing parent folder is refused at make, before any container is made.
    EXPECT_FALSE(make("missing/out.gdb/t"));
    EXPECT_EQ(last_error(), "folder not exists: " + (scratch / "missing"));
}

// The index is built once the rows are in: GDAL reports it, SQLite's checks
// pass, it holds every row's box as SQLite's own inserts would, and GDAL's
// spatial filter gives the rows a scan finds. Enough points for three
// levels of nodes; polygons; and a writer that ends without close, whose
// rows are indexed all the same.
TEST_F(host_writer, a_geopackage_feature_class_gets_its_spatial_index_once_its_rows_are_in)
{
    const struct {
        const char* layer;
        const char* spec;
        int rows;
        bool closed;
    } cases[] = {
        {"points", "Point", 3000, true},
        {"squares", "Polygon", 300, true},
        {"unclosed", "Point", 700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        writer_ptr writer = make(std::string("indexed.gpkg/") + c.layer, c.spec, 4326);
        ASSERT_TRUE(writer) << last_error();
        ASSERT_TRUE(writer->create()) << last_error();
        int boxes = 0;
        for (int i = 0; i < c.rows; ++i) {
            // The points lie on a grid 60 columns wide, 0.5 apart in x and 0.75 in y. For example,
            // i = 61 gives (0.5, 0.75).
            const double x = (i % 60) * 0.5, y = (i / 60) * 0.75;
            if (std::string(c.spec) == "Polygon") {
                ASSERT_TRUE(writer->insert_shape(square(x, y, 0.4)));
                ++boxes;
            } else if (i % 97 == 5) {
                ASSERT_TRUE(writer->insert_point({}));
            } else {
                ASSERT_TRUE(writer->insert_point({x, y}));
                ++boxes;
            }
            ASSERT_TRUE(writer->store_row()) << last_error();
        }
        if (c.closed)
            EXPECT_EQ(writer->close(), nullptr);
        else
            writer.reset();
        writer.reset();

        const std::vector<std::string> lines = index_check(scratch / "indexed.gpkg", c.layer);
        // The six expected lines are the index flag, SQLite's rtree and integrity checks, the
        // entry count, and two lines from the rectangle query.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "index 1");
        EXPECT_EQ(lines[1], "rtreecheck ok");
        EXPECT_EQ(lines[2], "integrity ok");
        EXPECT_EQ(lines[3], "entries " + std::to_string(boxes) + " differing 0");
        EXPECT_GT(lines[4].size(), std::string("filter 1 2").size());
        EXPECT_EQ(lines[4].substr(6), lines[5].substr(6));
    }
}

} // namespace
} // namespace tess
