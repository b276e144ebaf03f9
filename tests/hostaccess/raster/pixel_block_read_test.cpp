// read_block over host doubles: the plane array and the host's per-cell
// values give the same bytes for every plane type and value size.
#include "raster/host_raster_object.h"

#include "raster_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace tess {
namespace {

using testing::fake_pixel_block;
using testing::make;


// The block window and the requested window both cover the whole block from the origin, so a read
// starts at the block's first cell.
testing::raster_holder with_block(stelmar::pixel_block* block, int32_t columns,
                                                               int32_t rows)
{
    testing::raster_holder raster(new host_raster_object);
    raster->block = block;
    raster->block_window = raster->requested_window = {0, 0, columns, rows};
    return raster;
}

// Both blocks are filled from the same cells; the flag passed as true makes a block expose its
// plane array. Bulk reads must never read a single value, while per-cell reads read all six, and
// both must give the same bytes.
TEST(pixel_block_read, the_plane_array_and_the_value_access_agree)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct plane_case {
        VARTYPE type;
        std::vector<double> cells;
    };
    const plane_case cases[] = {
        {VT_UI1, {0, 127, 128, 255, 1, 200}},
        {VT_I1, {-128, 127, -1, 0, 5, -5}},
        {VT_UI2, {0, 65535, 32768, 1, 2, 3}},
        {VT_I2, {-32768, 32767, -1, 0, 300, -300}},
        {VT_UI4, {0, 4294967295.0, 2147483648.0, 2147483647.0, 1, 3000000000.0}},
        {VT_I4, {-2147483648.0, 2147483647.0, -1, 0, 1, 2}},
        {VT_R4, {-1.5, 2.5, nan, inf, -inf, 3.4028234663852886e38}},
        {VT_R8, {-2.5, 0.5, nan, -inf, 2147483647.5, -2147483648.5}},
    };
    for (const plane_case& c : cases) {
        for (const uint8_t size : {1, 4, 8}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", value size " + std::to_string(size));
            auto bulk_block = make<fake_pixel_block>(c.type, 3, 2, true);
            auto cell_block = make<fake_pixel_block>(c.type, 3, 2, false);
            for (std::size_t k = 0; k < c.cells.size(); ++k) bulk_block->set(k, c.cells[k]), cell_block->set(k, c.cells[k]);
            auto bulk = with_block(bulk_block, 3, 2);
            auto per_cell = with_block(cell_block, 3, 2);
            // Both buffers start as 0xAB, so a byte written by one path but not the other shows up
            // as a difference.
            std::vector<unsigned char> a(6 * size, 0xAB), b(6 * size, 0xAB);
            ASSERT_TRUE(bulk->read_block(a.data(), 0, size, 2, 3));
            ASSERT_TRUE(per_cell->read_block(b.data(), 0, size, 2, 3));
            EXPECT_EQ(a, b);
            EXPECT_EQ(bulk_block->value_reads, 0);
            EXPECT_EQ(cell_block->value_reads, 6);
        }
    }
}

TEST(pixel_block_read, reads_stay_inside_the_block_from_the_windows_offset)
{
    auto block = make<fake_pixel_block>(VT_I4, 4, 3, true);
    for (std::size_t k = 0; k < 12; ++k) block->set(k, double(k));
    auto raster = with_block(block, 4, 3);
    raster->requested_window = {2, 1, 2, 2};
    std::vector<int32_t> cells(3 * 3, -1);
    ASSERT_TRUE(raster->read_block(cells.data(), 0, 4, 3, 3));
    // The window starts at column 2, row 1 of a 4-wide block: the cells are 1*4+2 = 6, 7, then 10,
    // 11. They fill the first two of each buffer row of 3, and every other entry stays -1.
    EXPECT_EQ(cells, (std::vector<int32_t>{6, 7, -1, 10, 11, -1, -1, -1, -1}));
    // A null buffer is refused, and so is 1 as the second argument.
    EXPECT_FALSE(raster->read_block(nullptr, 0, 4, 1, 1));
    EXPECT_FALSE(raster->read_block(cells.data(), 1, 4, 1, 1));
}

} // namespace
} // namespace tess
