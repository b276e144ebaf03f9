// Raster calls at the edges of their arguments, over the real stand-in host
// (and run again under the sanitizers): band numbers and windows at the ends
// of 32 bits, windows outside the raster, and pyramids of a one-tile MRF
// raster, each refused with a reason or done, never undefined.
#include "raster_support.h"

#include "winc/platform.h"
#include "winc/text.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tess {
namespace block_limits {

using ::testing::HasSubstr;

constexpr int32_t int_min = std::numeric_limits<int32_t>::min();
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();

std::string last_error() { return winc::utf16_to_utf8(nuvex_host_api_object()->last_error()); }

raster_ptr create(const std::filesystem::path& path, int32_t rows, int32_t columns)
{
    return raster_ptr(nuvex_host_api_object()->create_raster(wide(path), 1000, 2000, 10, 10, rows, columns, 1, 9, 0,
                                                             {u"", 32611}));
}

TEST_F(raster_folder, band_numbers_no_raster_has_open_nothing)
{
    const std::vector<int32_t> lists[] = {{int_min}, {0}, {-1}, {int_max}, {1, int_min}, {4}};
    for (const auto& bands : lists) {
        SCOPED_TRACE(::testing::PrintToString(bands));
        EXPECT_FALSE(open_raster_at(at("multi.tif"), bands));
    }
    EXPECT_TRUE(open_raster_at(at("multi.tif"), {3, 1}));
}

TEST_F(raster_folder, windows_at_the_ends_of_32_bits_are_refused_or_read_as_outside)
{
    std::filesystem::create_directories(at("edges"));
    raster_ptr raster = create(at("edges/r.tif"), 16, 16);
    ASSERT_TRUE(raster) << last_error();
    const double cells[4] = {1, 2, 3, 4};
    const struct {
        int32_t x, y, rows, columns;
        const char* reason; // of the refused write
    } windows[] = {
        {int_max, int_max, 1, 1, "rows 2147483647 to 2147483647 and columns 2147483647 to 2147483647"},
        {int_min, int_min, 1, 1, "rows -2147483648 to -2147483648 and columns -2147483648 to -2147483648"},
        {int_max - 1, 0, 2, 2, "rows 0 to 1 and columns 2147483646 to 2147483647"},
        {-2, int_min, 2, 2, "rows -2147483648 to -2147483647 and columns -2 to -1"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.x) + ", " + std::to_string(w.y));
        ASSERT_TRUE(raster->select_block(w.x, w.y, w.rows, w.columns)) << last_error();
        EXPECT_FALSE(raster->write_block(cells, 8, w.rows, w.columns, w.x, w.y));
        EXPECT_THAT(last_error(), HasSubstr(std::string("the window of ") + w.reason +
                                            " lies outside the raster's rows 0 to 15 and columns 0 to 15"));
    }
    // A block of more cells than a plane array holds is no block.
    EXPECT_FALSE(raster->select_block(0, 0, int_max, int_max));
    EXPECT_FALSE(raster->select_block(int_max, int_max, int_max, int_max));

    // The same windows read through an opened raster: outside cells read as
    // the raster's NoData (0 without).
    dataset_ptr committed(raster->commit(""));
    ASSERT_TRUE(committed);
    raster_ptr reread(nuvex_host_api_object()->open_raster(committed.get(), {1}));
    ASSERT_TRUE(reread);
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.x) + ", " + std::to_string(w.y));
        double read[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(reread->select_block(w.x, w.y, w.rows, w.columns)) << last_error();
        ASSERT_TRUE(reread->read_block(read, 0, 8, w.rows, w.columns));
        EXPECT_EQ(read[0], 0);
    }
}

TEST_F(raster_folder, a_window_inside_a_kept_block_writes_through_a_block_of_its_own)
{
    std::filesystem::create_directories(at("inside"));
    {
        raster_ptr made = create(at("inside/r.tif"), 5, 6);
        ASSERT_TRUE(made);
        dataset_ptr committed(made->commit(""));
    }
    raster_ptr raster = open_raster_at(at("inside/r.tif"), {1});
    ASSERT_TRUE(raster);
    ASSERT_TRUE(raster->select_block(0, 0, 5, 6));
    ASSERT_TRUE(raster->select_block(1, 1, 2, 2)); // kept: inside the 5 x 6 block
    const double cells[4] = {1, 2, 3, 4};
    ASSERT_TRUE(raster->write_block(cells, 8, 2, 2, 1, 1)) << last_error();
    // A size other than the window's finds no plane of its size.
    const double six[6] = {};
    EXPECT_FALSE(raster->write_block(six, 8, 3, 2, 1, 1));
    dataset_ptr committed(raster->commit(""));
    EXPECT_THAT(read_back(at("inside/r.tif")), HasSubstr("cells 1: 0 0 0 0 0 0 0 1 2 0 0 0 0 3 4 0 0 0 0 0"));
}

TEST_F(raster_folder, pyramids_of_a_one_tile_mrf_raster_are_built_beside_it)
{
    std::filesystem::create_directories(at("pyramids"));
    for (const char* name : {"pyramids/small.mrf", "pyramids/large.mrf"}) {
        SCOPED_TRACE(name);
        const int32_t size = std::string(name).find("small") != std::string::npos ? 16 : 600; // MRF tiles: 512
        raster_ptr raster = create(at(name), size, size);
        ASSERT_TRUE(raster) << last_error();
        ASSERT_TRUE(raster->select_block(0, 0, 1, 1));
        const double cell = 7;
        ASSERT_TRUE(raster->write_block(&cell, 8, 1, 1, 0, 0));
        dataset_ptr committed(raster->commit("build-pyramid"));
        ASSERT_TRUE(committed);
        raster_ptr reread(nuvex_host_api_object()->open_raster(committed.get(), {1}));
        ASSERT_TRUE(reread && reread->select_block(0, 0, 1, 1));
        double back = 0;
        ASSERT_TRUE(reread->read_block(&back, 0, 8, 1, 1));
        EXPECT_EQ(back, 7);
    }
    EXPECT_TRUE(std::filesystem::exists(at("pyramids/small.mrf.ovr")));
    EXPECT_FALSE(std::filesystem::exists(at("pyramids/large.mrf.ovr"))); // inside the MRF
}

} // namespace block_limits
} // namespace tess
