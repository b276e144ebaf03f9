// Creating rasters, writing pixel blocks and committing them, seen afterwards
// through open_raster and through plain GDAL.
#include "raster_support.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tess {
namespace {

using ::testing::HasSubstr;

// The integer cells' missing value, the smallest int32.
constexpr int32_t int_na = std::numeric_limits<int32_t>::min();
// The double cells' missing value.
const double real_na = std::numeric_limits<double>::quiet_NaN();

raster_ptr create(const std::filesystem::path& path, int32_t rows, int32_t columns, int32_t bands, int32_t type)
{
    // The corner is 1000, 2000 with 10 by 10 cells in WKID 32611. A 2-row raster reads back with
    // its top at 2000 + 2*10 = 2020, so 2000 is the lower edge.
    return raster_ptr(nuvex_host_api_object()->create_raster(wide(path), 1000, 2000, 10, 10, rows, columns, bands,
                                                             type, 0, {u"", 32611}));
}

std::string cells_line(const std::string& readback, int band)
{
    // Readback prints each band as "cells N:" followed by the values, each with a space before it.
    // The result therefore keeps a leading space, such as " 1 2 0 300".
    const std::string key = "cells " + std::to_string(band) + ":";
    const auto at = readback.find(key);
    if (at == std::string::npos) return "<none>";
    return readback.substr(at + key.size(), readback.find('\n', at) - at - key.size());
}

TEST_F(raster_folder, created_rasters_of_every_kind_hold_what_was_written_after_commit)
{
    struct kind {
        const char* path;
        // Differs from path only for the geodatabase, whose raster is kept as a TIFF under
        // rasters/ inside the folder.
        const char* file; // what GDAL reads
        int32_t pixel_type;
        // 4 writes the int32 cells below, 8 the double cells.
        uint8_t value_size;
        const char* cells;
        bool keeps_srs = true; // MRF takes none after creation, XYZ has none
    };
    const kind kinds[] = {
        {"w/u8.tif", "w/u8.tif", 3, 4, " 1 2 0 300"},
        {"w/u8.png", "w/u8.png", 3, 8, " 1 -2 0 -100"},
        {"w/s16.jp2", "w/s16.jp2", 6, 8, " 1 -2 0 -100"},
        {"w/s8.tif", "w/s8.tif", 4, 8, " 1 -2 0 -100"},
        {"w/u16.img", "w/u16.img", 5, 4, " 1 2 0 300"},
        {"w/s16", "w/s16", 6, 8, " 1 -2 0 -100"},
        {"w/u32.tif", "w/u32.tif", 7, 4, " 1 2 0 300"},
        {"w/s32.mrf", "w/s32.mrf", 8, 8, " 1 -2 0 -100", false},
        {"w/f32.xyz", "w/f32.xyz", 9, 8, " 1 -2.5 0 -100", false},
        {"w/f64.tif", "w/f64.tif", 10, 4, " 1 2 0 300"},
        {"w/made.gdb/r1", "w/made.gdb/rasters/r1.tif", 10, 8, " 1 -2.5 0 -100"},
    };
    std::filesystem::create_directories(at("w"));
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.path);
        // A single-band 2 by 2 raster, so one block holds every cell.
        raster_ptr raster = create(at(k.path), 2, 2, 1, k.pixel_type);
        ASSERT_TRUE(raster) << winc::utf16_to_utf8(nuvex_host_api_object()->last_error());
        ASSERT_TRUE(raster->select_block(0, 0, 2, 2));
        bool written = false;
        if (k.value_size == 4) {
            const int32_t cells[] = {1, 2, int_na, 300};
            written = raster->write_block(cells, 4, 2, 2, 0, 0);
        } else {
            const double cells[] = {1, -2.5, real_na, -100};
            written = raster->write_block(cells, 8, 2, 2, 0, 0);
        }
        ASSERT_TRUE(written);
        // The committed dataset is opened again through open_raster, so the cells are checked both
        // by the host and by plain GDAL.
        dataset_ptr committed(raster->commit(""));
        ASSERT_TRUE(committed);
        raster_ptr reread(nuvex_host_api_object()->open_raster(committed.get(), {1}));
        ASSERT_TRUE(reread);
        ASSERT_TRUE(reread->select_block(0, 0, 2, 2));
        int32_t back[4] = {};
        // Every kind is read back as int32, and only the first cell, 1 in both cell sets, is
        // checked.
        ASSERT_TRUE(reread->read_block(back, 0, 4, 2, 2));
        const std::string text = read_back(at(k.file));
        std::string expected = k.cells;
        // Pixel type 3 keeps the low 8 bits: 300 becomes 44, -2 becomes 254 and -100 becomes 156.
        // Missing values read as 0.
        if (k.pixel_type == 3) expected = k.value_size == 4 ? " 1 2 0 44" : " 1 254 0 156"; // the low 8 bits
        // These types truncate -2.5 to -2, while the float kinds keep -2.5.
        if (k.pixel_type == 4 || k.pixel_type == 6 || k.pixel_type == 8) expected = " 1 -2 0 -100"; // truncated
        EXPECT_EQ(cells_line(text, 1), expected) << text;
        // The kinds marked keeps_srs = false must report no reference at all.
        EXPECT_EQ(text.find("srs 32611") != std::string::npos, k.keeps_srs) << text;
        EXPECT_THAT(text, HasSubstr("origin 1000 2020 cell 10 10"));
        EXPECT_EQ(back[0], 1);
    }
    // The geodatabase made on the way still opens in OpenFileGDB.
    opened_dataset gdb(wide(at("w/made.gdb")));
    EXPECT_TRUE(gdb);
}

TEST_F(raster_folder, missing_values_become_each_bands_nodata_in_the_planes_kind)
{
    std::filesystem::create_directories(at("n"));
    {
        raster_ptr raster = create(at("n/s16.tif"), 1, 3, 3, 6);
        ASSERT_TRUE(raster);
        // Set before any block, this NoData reaches all three bands of the new raster.
        ASSERT_TRUE(raster->update("nodata", CComVariant(-99))); // every band of a new raster
        dataset_ptr committed(raster->commit("Build-Stats"));
        ASSERT_TRUE(committed);
    }
    // Reading the file after the braces means the raster and its committed dataset are destroyed
    // before readback opens it.
    EXPECT_THAT(read_back(at("n/s16.tif")), HasSubstr("band 3 nodata -99"));
    {
        // An opened raster keeps its bands' NoData; 3.7 only names the
        // input's missing value.
        raster_ptr raster = open_raster_at(at("n/s16.tif"), {1, 2, 3});
        ASSERT_TRUE(raster);
        VARIANT input_nodata;
        input_nodata.vt = VT_R8;
        input_nodata.dblVal = 3.7;
        // This value names what counts as missing in the cells being written. The bands keep their
        // own NoData, -99.
        ASSERT_TRUE(raster->update("nodata", input_nodata));
        ASSERT_TRUE(raster->select_block(0, 0, 1, 3));
        // The nine cells are band by band, three per band.
        const int32_t cells[] = {int_na, 3, 70000, 1, 2, 3, 4, 5, 6};
        ASSERT_TRUE(raster->write_block(cells, 4, 1, 3, 0, 0));
        dataset_ptr committed(raster->commit("build-stats"));
        ASSERT_TRUE(committed);
    }
    const std::string s16 = read_back(at("n/s16.tif"));
    // int_na and 3 both become -99, and 70000 keeps its low 16 bits, 70000 - 65536 = 4464.
    EXPECT_EQ(cells_line(s16, 1), " -99 -99 4464") << s16;
    EXPECT_EQ(cells_line(s16, 3), " 4 5 6") << s16;
    {
        raster_ptr raster = create(at("n/f32.tif"), 1, 3, 1, 9);
        raster_ptr ints = create(at("n/s32.tif"), 1, 3, 1, 8);
        ASSERT_TRUE(raster && ints);
        ASSERT_TRUE(raster->select_block(0, 0, 1, 3) && ints->select_block(0, 0, 1, 3));
        // No NoData is set on either raster. NaN and the most negative double both read back as 0
        // below, and 1e10 stays in float32 but becomes the int32 minimum.
        const double cells[] = {real_na, -std::numeric_limits<double>::max(), 1e10};
        ASSERT_TRUE(raster->write_block(cells, 8, 1, 3, 0, 0));
        ASSERT_TRUE(ints->write_block(cells, 8, 1, 3, 0, 0));
        dataset_ptr committed(raster->commit(""));
        dataset_ptr committed_ints(ints->commit(""));
    }
    EXPECT_EQ(cells_line(read_back(at("n/f32.tif")), 1), " 0 0 1e+10");
    EXPECT_EQ(cells_line(read_back(at("n/s32.tif")), 1), " 0 0 -2147483648");
}

TEST_F(raster_folder, write_block_refuses_mismatched_planes_before_writing)
{
    std::filesystem::create_directories(at("m"));
    raster_ptr raster = create(at("m/r.tif"), 2, 2, 1, 10);
    ASSERT_TRUE(raster);
    const double cells[] = {1, 2, 3, 4, 5, 6};
    // Without a selected block the write is refused.
    EXPECT_FALSE(raster->write_block(cells, 8, 2, 2, 0, 0)); // no block
    ASSERT_TRUE(raster->select_block(0, 0, 2, 2));
    // Row and column counts must match the 2 by 2 block, and the value size and buffer must be
    // usable.
    EXPECT_FALSE(raster->write_block(cells, 8, 3, 2, 0, 0)); // 6 cells for a block of 4
    EXPECT_FALSE(raster->write_block(cells, 8, -2, -2, 0, 0));
    EXPECT_FALSE(raster->write_block(cells, 2, 2, 2, 0, 0));
    EXPECT_FALSE(raster->write_block(nullptr, 8, 2, 2, 0, 0));
    dataset_ptr committed(raster->commit(""));
    // None of the refused writes reached the file: every cell is still 0.
    EXPECT_EQ(cells_line(read_back(at("m/r.tif")), 1), " 0 0 0 0");
    raster_ptr complex = create(at("m/c.tif"), 2, 2, 1, 11);
    ASSERT_TRUE(complex);
    ASSERT_TRUE(complex->select_block(0, 0, 2, 2));
    // Type 11 refuses double cells even with a matching block.
    EXPECT_FALSE(complex->write_block(cells, 8, 2, 2, 0, 0));
}

TEST_F(raster_folder, cache_rasters_are_tiled_and_colour_maps_reach_the_dataset_at_commit)
{
    std::filesystem::create_directories(at("c"));
    raster_ptr raster = create(at("c/r1.crf"), 3, 4, 1, 3);
    ASSERT_TRUE(raster);
    SAFEARRAY* words = SafeArrayCreateVector(VT_I4, 0, 2);
    // The low byte is red, the next green, then blue, so 0x102030 reads back as 48,32,16.
    static_cast<LONG*>(words->pvData)[0] = 0x0000FF;   // red
    static_cast<LONG*>(words->pvData)[1] = 0x102030;   // r 0x30, g 0x20, b 0x10
    VARIANT colors;
    colors.vt = VT_ARRAY | VT_I4;
    colors.parray = words;
    ASSERT_TRUE(raster->update("colormap", colors));
    // Destroying the array before commit still leaves the colours in the file, so update keeps its
    // own copy of them.
    SafeArrayDestroy(words);
    dataset_ptr committed(raster->commit("build-pyramid"));
    ASSERT_TRUE(committed);
    const std::string text = read_back(at("c/r1.crf"));
    EXPECT_THAT(text, HasSubstr("block 256x256"));
    // The two colours given lead a table of 256 entries.
    EXPECT_THAT(text, HasSubstr("colors 256 255,0,0 48,32,16"));
}

TEST_F(raster_folder, save_as_copies_the_view_into_folders_and_new_geodatabases)
{
    // Bands in view order 3 then 1, so the copy's band 2 is file band 1.
    raster_ptr raster = open_raster_at(at("multi.tif"), {3, 1});
    ASSERT_TRUE(raster);
    std::filesystem::create_directories(at("s"));
    EXPECT_TRUE(raster->save_as(wide(at("s/copy.img"))));
    const std::string img = read_back(at("s/copy.img"));
    // Columns then rows, 6 by 5, with the two view bands.
    EXPECT_THAT(img, HasSubstr("raster 6 5 bands 2 type Int16"));
    EXPECT_THAT(cells_line(img, 2), ::testing::StartsWith(" -9999 101 102"));
    EXPECT_TRUE(raster->save_as(wide(at("s/new.gdb/copy"))));
    // Saving into a new geodatabase path creates it and stores the copy as rasters/copy.tif inside
    // the folder.
    EXPECT_THAT(read_back(at("s/new.gdb/rasters/copy.tif")), HasSubstr("bands 2"));
    // save_as refuses a target that already exists.
    EXPECT_FALSE(raster->save_as(wide(at("s/copy.img")))); // exists
    raster_ptr reopened = open_raster_at(at("s/new.gdb/copy"), {1});
    EXPECT_TRUE(reopened);
}

} // namespace
} // namespace tess
