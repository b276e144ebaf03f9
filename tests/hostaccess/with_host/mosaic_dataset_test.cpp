// Mosaic datasets over the real stand-in host: overlapping tiles of known
// values mosaicked by every method and operator, the mosaic as the catalog
// describes it, and its stored form as plain GDAL and a new process read it.
#include "raster_support.h"

#include "named_list_reading.h"
#include "record_contents.h"

#include "lists/named_list.h"

#include "stelmar/class_ids.h"
#include "stelmar/mosaic_building.h"
#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/text.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tess {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double nodata = -9999;
// Cells are stored row by row in blocks this wide, so cell (column, row) is at row * 12 + column.
constexpr int mosaic_cells = 12; // the tiles' union at 10 x 10 cells

// The fixture folder: tiles/tile1-3.tif (values 30, 10, 20 inside a NoData
// margin) and tiles.gdb holding the mosaic "tiles" of them, made by the
// fixture generator's process.
class mosaic_folder : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder is removed first so files left by an earlier run
    // with the same process id cannot leak into this one.
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("host-mosaics-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        const std::string command = std::string(TESS_FIXTURES_TOOL) + " mosaic-set '" + folder_.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Removes the fixture folder once, after the last test of the suite.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static std::filesystem::path at(const std::string& inside) { return folder_ / inside; }
    static std::filesystem::path mosaic() { return at("tiles.gdb/tiles"); }

    static inline std::filesystem::path folder_;
};

std::string last_error() { return winc::utf16_to_utf8(nuvex_host_api_object()->last_error()); }

// The builder as the host application calls it: rule None, First.
HRESULT build_mosaic(const std::filesystem::path& gdb, const std::string& name,
                     const std::vector<std::filesystem::path>& members)
{
    // Returns the first failing HRESULT. Each member path goes into a safe array of BSTRs. The
    // mosaic is created in gdb under name, and the geodatabase is made if needed.
    CComPtr<stelmar::mosaic_building> builder;
    HRESULT hr = builder.CoCreateInstance(stelmar::clsid::mosaic_builder, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    CComSafeArray<BSTR> paths;
    for (const auto& member : members) paths.Add(CComBSTR(wide(member).c_str()));
    CComVariant none;
    return builder->create(CComBSTR(wide(gdb).c_str()), CComBSTR(wide(name).c_str()), paths.m_psa, 0, 1,
                           CComBSTR(u""), CComBSTR(u""), none, VARIANT_TRUE, none);
}

// The "mosaic" settings of raster.update.
CComVariant mosaic_settings(const std::vector<std::pair<const char16_t*, CComVariant>>& entries)
{
    // VariantCopy gives the list its own copy of each value, so the caller's entries are
    // untouched. The result is attached to a CComVariant, which frees it when it is destroyed.
    std::vector<const char16_t*> names;
    std::vector<VARIANT> values;
    for (const auto& [name, value] : entries) {
        names.push_back(name);
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &value);
        values.push_back(copy);
    }
    CComVariant list;
    VARIANT made = make_named_list(names, values);
    list.Attach(&made);
    return list;
}

std::vector<double> whole_mosaic(raster_object& raster)
{
    // The -12345 fill makes any cell the read leaves unwritten stand out in the checks below.
    std::vector<double> cells(mosaic_cells * mosaic_cells, -12345.0);
    EXPECT_TRUE(raster.select_block(0, 0, mosaic_cells, mosaic_cells)) << last_error();
    EXPECT_TRUE(raster.read_block(cells.data(), 0, 8, mosaic_cells, mosaic_cells));
    return cells;
}

// For example, (7, 4) is cells[4 * 12 + 7], which is cells[55].
double cell(const std::vector<double>& cells, int column, int row) { return cells[row * mosaic_cells + column]; }

TEST_F(mosaic_folder, each_method_and_operator_combines_the_overlapping_tiles)
{
    // Cell (5, 5) lies in the data of all three tiles (30, 10, 20 in id
    // order); cell (7, 4) in tile1's NoData margin and tile2's data only.
    // (1, 1) in tile1's data alone. tile2's centre is the mosaic's; tile1's
    // upper-left corner is.
    struct rule_case {
        std::vector<std::pair<const char16_t*, CComVariant>> settings;
        double all_three, margin, tile1_alone;
    };
    const CComVariant no(false);
    // Worked cases for cell (5, 5): First gives tile1's 30. Last gives tile3's 20. Mean is (30 +
    // 10 + 20) / 3 = 20. Sum is 60. Descending order makes tile3 first, giving 20. Center, Nadir
    // and Viewpoint give tile2's 10. NorthWest gives tile1's 30. OrderValue 3 picks tile3 and 2.0
    // picks tile2. Locking raster 2 gives NoData in tile1's own data. Locking rasters 3 and 1
    // gives NoData in the margin, where only tile2 has data.
    const std::vector<rule_case> cases = {
        {{}, 30, 10, 30},
        {{{u"operator", CComVariant(u"Last")}}, 20, 10, 30},
        {{{u"operator", CComVariant(u"Min")}}, 10, 10, 30},
        {{{u"operator", CComVariant(u"Max")}}, 30, 10, 30},
        {{{u"operator", CComVariant(u"Mean")}}, 20, 10, 30},
        {{{u"operator", CComVariant(u"Blend")}}, 20, 10, 30},
        {{{u"operator", CComVariant(u"Sum")}}, 60, 10, 30},
        {{{u"operator", CComVariant(u"Custom")}}, 30, 10, 30},
        {{{u"Ascending", no}}, 20, 10, 30},
        {{{u"method", CComVariant(u"Center")}}, 10, 10, 30},
        {{{u"method", CComVariant(u"Nadir")}}, 10, 10, 30},
        {{{u"method", CComVariant(u"Viewpoint")}}, 10, 10, 30},
        {{{u"method", CComVariant(u"NorthWest")}}, 30, 10, 30},
        {{{u"method", CComVariant(u"NorthWest")}, {u"Ascending", no}}, 20, 10, 30},
        {{{u"method", CComVariant(u"Seamline")}, {u"operator", CComVariant(u"Last")}}, 20, 10, 30},
        {{{u"method", CComVariant(u"ByAttribute")}, {u"OrderField", CComVariant(u"ItemOrder")},
          {u"OrderValue", CComVariant(3)}},
         20, 10, 30},
        {{{u"method", CComVariant(u"ByAttribute")}, {u"OrderField", CComVariant(u"ItemOrder")},
          {u"OrderValue", CComVariant(2.0)}},
         10, 10, 30},
        {{{u"method", CComVariant(u"LockRaster")}, {u"LockRasterID", CComVariant(u"2")}}, 10, 10, nodata},
        {{{u"method", CComVariant(u"LockRaster")}, {u"LockRasterID", CComVariant(u"3;1")}}, 20, nodata, 30},
        {{{u"method", CComVariant(u"LockRaster")}, {u"LockRasterID", CComVariant(u"3;1")},
          {u"operator", CComVariant(u"Last")}},
         30, nodata, 30},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Each raster opens the mosaic anew: the rule starts as stored.
        raster_ptr raster = open_raster_at(mosaic(), {1});
        ASSERT_TRUE(raster) << last_error();
        if (!cases[i].settings.empty()) {
            ASSERT_TRUE(raster->update("mosaic", mosaic_settings(cases[i].settings)));
        }
        const std::vector<double> cells = whole_mosaic(*raster);
        EXPECT_EQ(cell(cells, 5, 5), cases[i].all_three);
        EXPECT_EQ(cell(cells, 7, 4), cases[i].margin);
        // These two cells hold no data in any tile, so every case must leave them NoData.
        EXPECT_EQ(cell(cells, 0, 0), nodata);   // tile1's margin alone
        EXPECT_EQ(cell(cells, 11, 0), nodata);  // no tile
        EXPECT_EQ(cell(cells, 1, 1), cases[i].tile1_alone);
    }
    // The puts changed the reads of their own opened mosaics only.
    raster_ptr again = open_raster_at(mosaic(), {1});
    ASSERT_TRUE(again);
    EXPECT_EQ(cell(whole_mosaic(*again), 5, 5), 30);
}

TEST_F(mosaic_folder, windows_read_by_the_block_and_views_of_their_own_grid_resample)
{
    raster_ptr raster = open_raster_at(mosaic(), {1});
    ASSERT_TRUE(raster);
    // A window inside the data of tile2 alone, then one reaching past the grid.
    ASSERT_TRUE(raster->select_block(7, 6, 2, 2));
    std::vector<double> cells(4, 0);
    ASSERT_TRUE(raster->read_block(cells.data(), 0, 8, 2, 2));
    EXPECT_THAT(cells, ElementsAre(10, 10, 10, 10));
    // A 4 x 4 window at (10, 10) reaches past the 12-cell grid. edge[3] is column 13, which lies
    // outside it.
    ASSERT_TRUE(raster->select_block(10, 10, 4, 4));
    std::vector<double> edge(16, 0);
    ASSERT_TRUE(raster->read_block(edge.data(), 0, 8, 4, 4));
    EXPECT_EQ(edge[0], 20);     // (10, 10): tile3's data
    EXPECT_EQ(edge[3], nodata); // beyond the grid

    // Cells three times as large over the same extent: each is the nearest
    // of the mosaic's, its centre a mosaic cell's centre.
    ASSERT_TRUE(raster->update("nrow", CComVariant(4)));
    ASSERT_TRUE(raster->update("ncol", CComVariant(4)));
    ASSERT_TRUE(raster->select_block(0, 0, 4, 4));
    std::vector<double> coarse(16, 0);
    ASSERT_TRUE(raster->read_block(coarse.data(), 0, 8, 4, 4));
    EXPECT_EQ(coarse[1 * 4 + 1], 30); // (1045, 1955): tile1 first by id
    EXPECT_EQ(coarse[3 * 4 + 3], 20); // (1105, 1895): tile3 alone

    // Saved, the view's cells are the mosaic's.
    ASSERT_TRUE(raster->save_as(wide(at("coarse.tif")))) << last_error();
    raster_ptr saved = open_raster_at(at("coarse.tif"), {1});
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->select_block(0, 0, 4, 4));
    std::vector<double> stored(16, 0);
    ASSERT_TRUE(saved->read_block(stored.data(), 0, 8, 4, 4));
    EXPECT_EQ(stored, coarse);
}

TEST_F(mosaic_folder, a_member_in_another_reference_is_reprojected_onto_the_mosaic)
{
    const std::filesystem::path gdb = at("mixed_srs.gdb");
    // The two members are tile1 and a copy of tile2 in another spatial reference. Building must
    // succeed and reproject that member.
    ASSERT_EQ(build_mosaic(gdb, "utm", {at("tiles/tile1.tif"), at("tiles/tile2_wgs84.tif")}), S_OK) << last_error();
    opened_dataset mosaic_dataset(wide(gdb / "utm"));
    ASSERT_TRUE(mosaic_dataset);
    CComVariant extent;
    VARIANT box = mosaic_dataset->extent();
    extent.Attach(&box);
    // tile2's footprint comes back to about (1020, 1900) - (1100, 1980).
    const auto corners = testing::entries_of(extent);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].second, "real 1000");
    EXPECT_THAT(corners[3].second, HasSubstr("real 2000"));

    // The grid takes the finer cells of the warped tile; this view takes
    // tile1's grid.
    raster_ptr raster = open_raster_at(gdb / "utm", {1});
    ASSERT_TRUE(raster);
    // Extent 1000 to 1080 by 1920 to 2000 at 8 x 8 gives cells 10 units wide, which matches
    // tile1's grid. The extent goes in by reference as four doubles.
    double grid[4] = {1000, 1920, 1080, 2000};
    VARIANT corners_put;
    corners_put.vt = VT_BYREF | VT_R8;
    corners_put.pdblVal = grid;
    ASSERT_TRUE(raster->update("extent", corners_put));
    ASSERT_TRUE(raster->update("nrow", CComVariant(8)));
    ASSERT_TRUE(raster->update("ncol", CComVariant(8)));
    ASSERT_TRUE(raster->select_block(0, 0, 8, 8));
    std::vector<double> cells(64, 0);
    ASSERT_TRUE(raster->read_block(cells.data(), 0, 8, 8, 8));
    EXPECT_EQ(cells[5 * 8 + 5], 30); // tile1 first
    EXPECT_EQ(cells[6 * 8 + 7], 10); // tile1's margin, tile2's data
    EXPECT_EQ(cells[0], nodata);
}

TEST_F(mosaic_folder, the_catalog_describes_the_mosaic)
{
    opened_dataset gdb(wide(at("tiles.gdb")));
    ASSERT_TRUE(gdb);
    const children_list children = gdb->children();
    EXPECT_THAT(children.names, ElementsAre(u"tiles"));
    EXPECT_THAT(children.type_names, ElementsAre("MosaicDataset"));

    opened_dataset mosaic_dataset(wide(mosaic()));
    ASSERT_TRUE(mosaic_dataset) << last_error();
    EXPECT_STREQ(mosaic_dataset->type_name(), "MosaicDataset");
    EXPECT_FALSE(mosaic_dataset->is_table());
    // Its fields are the catalog's attributes; the Raster field names items.
    CComVariant fields;
    VARIANT described = mosaic_dataset->fields();
    fields.Attach(&described);
    std::vector<std::string> names;
    for (const auto& entry : testing::entries_of(fields)) names.push_back(entry.first);
    EXPECT_THAT(names, AllOf(Contains("Name"), Contains("ItemOrder"), Contains("CellSize"), Not(Contains("Raster"))));

    // The destructor frees every record on each way out, including an ASSERT's early return.
    // select returns one record per requested column, each holding the values of the matching
    // rows.
    struct freed {
        std::vector<column_record*> records;
        ~freed()
        {
            for (column_record* record : records) free_column_record(record);
        }
    } rows{mosaic_dataset->select({u"Name", u"ItemOrder", u"CellSize"}, u"ItemOrder > 1", false, {}, false, 0)};
    // ItemOrder > 1 keeps tile2 and tile3. That gives three column records with two values each.
    ASSERT_EQ(rows.records.size(), 3u);
    EXPECT_THAT(testing::strings_of(rows.records[0]->data), ElementsAre("tile2", "tile3"));
    EXPECT_THAT(testing::ints_of(rows.records[1]->data), ElementsAre(2, 3));
    EXPECT_THAT(testing::doubles_of(rows.records[2]->data), ElementsAre(10, 10));

    CComVariant props;
    VARIANT made = mosaic_dataset->props();
    props.Attach(&made);
    std::string text;
    for (const auto& [key, value] : testing::entries_of(props)) text += key + "=" + value + ";";
    EXPECT_THAT(text, AllOf(HasSubstr("format=text Mosaic;compression_type=text None;"),
                            HasSubstr("extent={xmin=real 1000,ymin=real 1880,xmax=real 1120,ymax=real 2000}"),
                            HasSubstr("ncol=int 12,nrow=int 12"), HasSubstr("raster_function=texts [Mosaic,Mosaics"),
                            HasSubstr("mosaic={method=text None,operator=text First,Ascending=bool -1}")));
    EXPECT_THAT(text, Not(HasSubstr("pyramid")));
}

TEST_F(mosaic_folder, plain_gdal_reads_the_geodatabase_and_its_catalog)
{
    // 2>&1 sends the tool's error output down the pipe too, so a failure's messages appear in the
    // text printed with the pclose check.
    const std::string command = std::string(TESS_READBACK_TOOL) + " '" + at("tiles.gdb").string() + "' tiles 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
        EXPECT_EQ(pclose(pipe), 0) << text;
    }
    EXPECT_THAT(text, AllOf(HasSubstr("layer tiles geometry Multi Polygon srs 32611"), HasSubstr("field Raster String"),
                            HasSubstr("field ItemOrder Integer"), HasSubstr("row 2: tile2|tiles/tile2.tif|2|10|")));
}

TEST_F(mosaic_folder, a_missing_member_makes_the_function_invalid_and_delete_keeps_the_members)
{
    const std::filesystem::path own = at("own");
    // The tiles are copied into a folder of the test's own, so removing one cannot affect the
    // shared fixture.
    std::filesystem::create_directories(own);
    for (const char* tile : {"tile1.tif", "tile2.tif"}) std::filesystem::copy_file(at("tiles") / tile, own / tile);
    ASSERT_EQ(build_mosaic(own / "own.gdb", "pair", {own / "tile1.tif", own / "tile2.tif"}), S_OK) << last_error();
    {
        // The first read succeeds while both members exist. After tile2.tif is deleted, a window
        // that needs tile2 fails, and the error text is the one shown. The braces release the
        // raster before the mosaic is deleted.
        raster_ptr raster = open_raster_at(own / "own.gdb/pair", {1});
        ASSERT_TRUE(raster);
        ASSERT_TRUE(raster->select_block(0, 0, 2, 2));
        std::filesystem::remove(own / "tile2.tif");
        EXPECT_FALSE(raster->select_block(5, 5, 2, 2));
        EXPECT_EQ(last_error(), "Raster Function is not Valid");
    }
    // Deleting the mosaic removes its stored JSON and its catalog entry, but the member files
    // stay.
    EXPECT_TRUE(nuvex_host_api_object()->delete_dataset(wide(own / "own.gdb/pair")));
    EXPECT_FALSE(nuvex_host_api_object()->dataset_exists(wide(own / "own.gdb/pair")));
    EXPECT_FALSE(std::filesystem::exists(own / "own.gdb/rasters/pair.mosaic.json"));
    EXPECT_TRUE(std::filesystem::exists(own / "tile1.tif"));
    opened_dataset gdb(wide(own / "own.gdb"));
    ASSERT_TRUE(gdb);
    EXPECT_TRUE(gdb->children().names.empty());
}

TEST_F(mosaic_folder, the_builder_refuses_unlike_members_and_taken_names_leaving_nothing)
{
    const std::filesystem::path gdb = at("refused.gdb");
    // A member unlike the others is refused with E_INVALIDARG, and the error names that file. No
    // mosaic file is written, but the geodatabase is still created, empty.
    EXPECT_EQ(build_mosaic(gdb, "mixed", {at("tiles/tile1.tif"), at("tiles/tile_int16.tif")}), E_INVALIDARG);
    EXPECT_THAT(last_error(), HasSubstr("tile_int16.tif"));
    EXPECT_FALSE(std::filesystem::exists(gdb / "rasters/mixed.mosaic.json"));
    opened_dataset made(wide(gdb));
    ASSERT_TRUE(made); // the geodatabase was made, and holds nothing
    EXPECT_TRUE(made->children().names.empty());

    // A name already taken, an empty member list and a missing member file all fail too.
    EXPECT_TRUE(FAILED(build_mosaic(at("tiles.gdb"), "tiles", {at("tiles/tile1.tif")})));
    EXPECT_THAT(last_error(), HasSubstr("already exists"));
    EXPECT_TRUE(FAILED(build_mosaic(gdb, "none", {})));
    EXPECT_TRUE(FAILED(build_mosaic(gdb, "gone", {at("tiles/missing.tif")})));
}

} // namespace
} // namespace tess
