// Formats that cannot hold a raster's cells, bands or NoData refuse it and
// store nothing; the others store it as given. A saved copy keeps what its
// source's bands mean besides their cells. Seen through plain GDAL.
#include "raster_support.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>

#include <limits>
#include <set>
#include <vector>

namespace tess {
namespace {

using ::testing::HasSubstr;

// Written as a cell value; in the MRF below it reads back as the NoData value.
const double missing_cell = std::numeric_limits<double>::quiet_NaN();

raster_ptr new_two_by_two(const std::filesystem::path& path, int32_t bands, int32_t type)
{
    // Every raster made here is 2 by 2 cells of 10 units at 1000, 2000; the format may refuse
    // creation outright.
    return raster_ptr(
        nuvex_host_api_object()->create_raster(wide(path), 1000, 2000, 10, 10, 2, 2, bands, type, 0, {u"", 32611}));
}

std::string host_error_text() { return winc::utf16_to_utf8(nuvex_host_api_object()->last_error()); }

// A snapshot of file names taken before a create or save and compared after it shows that a
// refusal left nothing behind.
std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string line_at(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    if (at == std::string::npos) return "<none>";
    // Runs from the key to the next newline, or to the end of text when there is none, because
    // npos minus at makes substr take the rest. In "x\ncells 1: 1 2 3 0\n", key "cells 1:" gives
    // "cells 1: 1 2 3 0".
    return text.substr(at, text.find('\n', at) - at);
}

// tess-readback's lines of what the bands mean.
std::string band_meanings(const std::filesystem::path& file) { return read_back(file, "bands"); }

TEST_F(raster_folder, created_rasters_are_stored_as_given_or_refused_naming_what_the_format_lacks)
{
    struct kind {
        const char* file;
        int32_t pixel_type;
        int32_t bands;
        const char* refusal; // null: the format holds it
    };
    const kind kinds[] = {
        {"u8.png", 3, 1, nullptr},
        {"u2.png", 1, 1, nullptr},
        {"rgb.png", 3, 3, nullptr},
        {"u8.gif", 3, 1, nullptr},
        {"f32.xyz", 9, 1, nullptr},
        {"s32.mrf", 8, 1, nullptr},
        {"u16.jp2", 5, 1, nullptr},
        {"f32.png", 9, 1, "PNG cannot hold 32-bit float cells (pixel type 9)"},
        {"s16.png", 6, 1, "PNG cannot hold 16-bit signed cells (pixel type 6)"},
        {"five.png", 3, 5, "PNG cannot hold 5 bands"},
        {"s16.gif", 6, 1, "GIF cannot hold 16-bit signed cells"},
        {"two.gif", 3, 2, "GIF cannot hold 2 bands"},
        {"two.xyz", 9, 2, "XYZ cannot hold 2 bands"},
        {"f64.xyz", 10, 1, "XYZ cannot hold 64-bit float cells"},
        {"complex.xyz", 11, 1, "XYZ cannot hold complex 32-bit float cells"},
        {"f32.jpg", 9, 1, "JPEG cannot hold 32-bit float cells"},
        {"u16.jpg", 5, 1, "JPEG cannot hold 16-bit unsigned cells"},
        {"four.jpg", 3, 4, "JPEG cannot hold 4 bands"},
        {"u1.mrf", 0, 1, "MRF cannot hold 1-bit cells"},
        {"s8.jp2", 4, 1, "JPEG2000 cannot hold 8-bit signed cells"},
        // GDAL's description lets this one through; the copy read back
        // shows what the driver did to the cells.
        {"u8.aaigrid", 3, 1, "AAIGRID cannot hold 8-bit unsigned cells (pixel type 3): it stored"},
    };
    const std::filesystem::path folder = at("formats");
    std::filesystem::create_directories(folder);
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.file);
        // Taken for each kind, since the folder keeps the files of earlier accepted kinds.
        const std::set<std::string> before = names_in(folder);
        raster_ptr raster = new_two_by_two(folder / k.file, k.bands, k.pixel_type);
        if (k.refusal != nullptr) {
            EXPECT_FALSE(raster);
            EXPECT_THAT(host_error_text(), HasSubstr(k.refusal));
            EXPECT_EQ(names_in(folder), before);
            continue;
        }
        ASSERT_TRUE(raster) << host_error_text();
        std::vector<double> cells;
        // Bands are written one plane after another, each holding 1, 2, 3, 0, so three bands send
        // 12 values.
        for (int b = 0; b < k.bands; ++b) cells.insert(cells.end(), {1, 2, 3, 0});
        ASSERT_TRUE(raster->select_block(0, 0, 2, 2));
        ASSERT_TRUE(raster->write_block(cells.data(), 8, 2, 2, 0, 0));
        dataset_ptr committed(raster->commit(""));
        ASSERT_TRUE(committed) << host_error_text();
        const std::string text = read_back(folder / k.file);
        // The trailing space keeps "bands 1 " from matching a line such as "bands 12".
        EXPECT_THAT(text, HasSubstr("bands " + std::to_string(k.bands) + " ")) << text;
        for (int b = 1; b <= k.bands; ++b)
            EXPECT_EQ(line_at(text, "cells " + std::to_string(b) + ":"), "cells " + std::to_string(b) + ": 1 2 3 0");
    }
}

TEST_F(raster_folder, nodata_given_after_creation_reaches_an_mrf_and_is_refused_by_xyz)
{
    const std::filesystem::path folder = at("nodata");
    std::filesystem::create_directories(folder);
    VARIANT nodata;
    nodata.vt = VT_R8;
    nodata.dblVal = -9999;
    {
        raster_ptr raster = new_two_by_two(folder / "f32.mrf", 1, 9);
        ASSERT_TRUE(raster) << host_error_text();
        // NoData is set after creation and before any cells are written.
        ASSERT_TRUE(raster->update("nodata", nodata)) << host_error_text();
        ASSERT_TRUE(raster->select_block(0, 0, 2, 2));
        const double cells[] = {1, 2.5, missing_cell, -3};
        ASSERT_TRUE(raster->write_block(cells, 8, 2, 2, 0, 0));
        dataset_ptr committed(raster->commit("build-stats"));
        ASSERT_TRUE(committed);
    }
    const std::string mrf = read_back(folder / "f32.mrf");
    EXPECT_THAT(mrf, HasSubstr("band 1 nodata -9999 ")) << mrf;
    // The NaN cell is stored as the NoData value -9999.
    EXPECT_EQ(line_at(mrf, "cells 1:"), "cells 1: 1 2.5 -9999 -3");

    // XYZ accepts the float raster at creation, as in the table above, and refuses only the NoData
    // update.
    raster_ptr xyz = new_two_by_two(folder / "f32.xyz", 1, 9);
    ASSERT_TRUE(xyz) << host_error_text();
    EXPECT_FALSE(xyz->update("nodata", nodata));
    EXPECT_THAT(host_error_text(), HasSubstr("XYZ cannot hold NoData"));
}

TEST_F(raster_folder, saved_copies_hold_cells_bands_and_nodata_or_are_refused)
{
    struct save {
        const char* source;
        std::vector<int32_t> bands;
        const char* target;
        const char* refusal; // null: saved, and read back as the source
    };
    const save saves[] = {
        {"float.tif", {1}, "float.mrf", nullptr},
        {"float.tif", {1}, "float.img", nullptr},
        {"multi.tif", {1, 2, 3}, "multi.img", nullptr},
        {"type3.tif", {1}, "bytes.png", nullptr},
        {"float.tif", {1}, "float.png", "PNG cannot hold 32-bit float cells"},
        {"float.tif", {1}, "float.xyz", "XYZ cannot hold NoData"},
        {"multi.tif", {1, 2, 3}, "multi.xyz", "XYZ cannot hold 3 bands"},
        {"multi.tif", {1}, "multi.gif", "GIF cannot hold 16-bit signed cells"},
        {"float.tif", {1}, "float.jpg", "JPEG cannot hold 32-bit float cells"},
    };
    const std::filesystem::path folder = at("saved");
    std::filesystem::create_directories(folder);
    for (const save& s : saves) {
        SCOPED_TRACE(s.target);
        raster_ptr raster = open_raster_at(at(s.source), s.bands);
        ASSERT_TRUE(raster);
        // Taken after the source is opened and right before save_as, so only files written by the
        // save can differ.
        const std::set<std::string> before = names_in(folder);
        const bool saved = raster->save_as(wide(folder / s.target));
        if (s.refusal != nullptr) {
            EXPECT_FALSE(saved);
            EXPECT_THAT(host_error_text(), HasSubstr(s.refusal));
            EXPECT_EQ(names_in(folder), before);
            continue;
        }
        ASSERT_TRUE(saved) << host_error_text();
        const std::string source = read_back(at(s.source));
        const std::string copy = read_back(folder / s.target);
        // Copy bands are numbered by position from 1, so for multi.tif with band list {1} only
        // band 1 is compared.
        for (std::size_t b = 1; b <= s.bands.size(); ++b) {
            const std::string band = std::to_string(b);
            EXPECT_EQ(line_at(copy, "cells " + band + ":"), line_at(source, "cells " + band + ":"));
            // Only the first 20 characters are compared: "band 1 nodata " takes 14, leaving the
            // first 6 characters of the value.
            EXPECT_EQ(line_at(copy, "band " + band + " nodata").substr(0, 20),
                      line_at(source, "band " + band + " nodata").substr(0, 20));
        }
    }
}

TEST_F(raster_folder, saved_copies_keep_scale_offset_unit_names_categories_and_colours)
{
    const std::filesystem::path folder = at("meanings");
    const std::string command = std::string(TESS_FIXTURES_TOOL) + " band-meanings '" + folder.string() + "'";
    // The tool builds sst.tif and landcover.tif; the asserts that follow pin what the sources
    // hold, so equal meanings in a copy show they were carried over.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(band_meanings(folder / "sst.tif"),
              "band 1 name sst scale 0.01 offset 0.5 unit degC categories none colors 0\n"
              "band 2 name quality scale 1 offset 0 unit - categories good,fair,poor colors 0\n");
    ASSERT_THAT(band_meanings(folder / "landcover.tif"),
                HasSubstr("unit - categories water,forest,field colors 256 0,50,200 100,50,100 200,50,0"));
    struct copy {
        const char* source;
        std::vector<int32_t> bands;
        const char* target; // inside the folder
        const char* file;   // what GDAL reads
    };
    // The geodatabase target is named by its dataset path, while GDAL reads the file the table
    // names inside store.gdb/rasters.
    const copy copies[] = {
        {"sst.tif", {1, 2}, "sst_copy.tif", "sst_copy.tif"},
        {"sst.tif", {1, 2}, "store.gdb/sst", "store.gdb/rasters/sst.tif"},
        {"landcover.tif", {1}, "landcover_copy.tif", "landcover_copy.tif"},
    };
    for (const copy& c : copies) {
        SCOPED_TRACE(c.target);
        raster_ptr raster = open_raster_at(folder / c.source, c.bands);
        ASSERT_TRUE(raster);
        ASSERT_TRUE(raster->save_as(wide(folder / c.target))) << host_error_text();
        EXPECT_EQ(band_meanings(folder / c.file), band_meanings(folder / c.source));
    }
    // The attribute table goes with its band.
    raster_ptr classes = open_raster_at(at("classes.tif"), {1});
    ASSERT_TRUE(classes);
    ASSERT_TRUE(classes->save_as(wide(folder / "classes_copy.tif"))) << host_error_text();
    raster_ptr classes_copy = open_raster_at(folder / "classes_copy.tif", {1});
    ASSERT_TRUE(classes_copy);
    std::vector<std::string> columns;
    // Each column record is freed once its name is copied out.
    for (column_record* column : classes_copy->attribute_table()) {
        columns.push_back(winc::utf16_to_utf8(column->name));
        free_column_record(column);
    }
    EXPECT_THAT(columns, ::testing::ElementsAre("OBJECTID", "Value", "Name", "Share"));

    // Bands taken in another order keep their own meaning.
    raster_ptr swapped = open_raster_at(folder / "sst.tif", {2, 1});
    ASSERT_TRUE(swapped);
    ASSERT_TRUE(swapped->save_as(wide(folder / "swapped.img"))) << host_error_text();
    EXPECT_THAT(band_meanings(folder / "swapped.img"),
                HasSubstr("band 2 name sst scale 0.01 offset 0.5 unit degC categories none"));
    EXPECT_THAT(band_meanings(folder / "swapped.img"), HasSubstr("band 1 name quality"));
}

} // namespace
} // namespace tess
