// Cell counts in 64 bits: at and beyond 2^32 cells nothing wraps, what does
// not fit is refused, and the tiles a save copies in stay within their
// budget whatever the raster's size.
#include "rasters/cell_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using host::byte_count;
using host::cell_count;
using host::copy_tiles_for;
using host::plane_cells;

constexpr std::int64_t two_32 = std::int64_t(1) << 32;
constexpr std::int64_t int_max = std::numeric_limits<int>::max();

TEST(cell_count, products_at_and_beyond_two_to_the_32_keep_every_bit)
{
    const struct {
        std::int64_t columns, rows, planes;
        std::optional<std::int64_t> cells;
    } cases[] = {
        {65535, 65536, 1, two_32 - 65536},
        {65536, 65536, 1, two_32},           // a 32-bit count wraps to 0 here
        {65537, 65536, 1, two_32 + 65536},
        {65536, 65536, 3, 3 * two_32},
        {int_max, int_max, 1, int_max * int_max},
        {int_max, int_max, 2, 2 * int_max * int_max},
        {int_max, int_max, int_max, std::nullopt}, // beyond 2^63
        {0, 65536, 1, 0},
        {-1, 65536, 1, std::nullopt},
        {65536, 65536, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell_count(c.columns, c.rows, c.planes), c.cells) << c.columns << " x " << c.rows << " x " << c.planes;
}

TEST(cell_count, byte_counts_refuse_what_passes_two_to_the_63)
{
    EXPECT_EQ(byte_count(65536, 65536, 1, 8), 8 * two_32);
    EXPECT_EQ(byte_count(int_max, int_max, 1, 1), int_max * int_max);
    EXPECT_EQ(byte_count(int_max, int_max, 1, 8), std::nullopt);
    EXPECT_EQ(byte_count(65536, 65536, 1, -1), std::nullopt);
}

TEST(cell_count, one_plane_array_holds_at_most_two_to_the_32_minus_1_cells)
{
    EXPECT_EQ(plane_cells(65535, 65537), std::optional<std::uint32_t>(std::uint32_t(two_32 - 1)));
    EXPECT_EQ(plane_cells(65536, 65536), std::nullopt);
    EXPECT_EQ(plane_cells(int_max, 2), std::optional<std::uint32_t>(std::uint32_t(2 * int_max)));
    EXPECT_EQ(plane_cells(int_max, 3), std::nullopt);
    EXPECT_EQ(plane_cells(-1, 1), std::nullopt);
}

TEST(cell_count, copy_tiles_stay_within_their_budget_whatever_the_grid)
{
    constexpr std::int64_t budget = std::int64_t(16) << 20;
    const struct {
        int columns, rows, bands, cell_bytes, block_rows;
    } grids[] = {
        {10000, 10000, 1, 4, 1},      {65536, 65536, 1, 8, 256}, {int(int_max), int(int_max), 3, 8, 1},
        {100, 100, 1, 1, 1},          {1, int(int_max), 1, 8, 1}, {int(int_max), 1, 200, 8, 1},
        {65536, 65536, 2, 8, 128},
    };
    for (const auto& g : grids) {
        const auto tiles = copy_tiles_for(g.columns, g.rows, g.bands, g.cell_bytes, g.block_rows, budget);
        const std::string what = std::to_string(g.columns) + " x " + std::to_string(g.rows);
        ASSERT_GE(tiles.columns, 1) << what;
        ASSERT_GE(tiles.rows, 1) << what;
        EXPECT_LE(tiles.columns, g.columns) << what;
        EXPECT_LE(tiles.rows, g.rows) << what;
        const auto bytes = byte_count(tiles.columns, tiles.rows, g.bands, g.cell_bytes);
        ASSERT_TRUE(bytes) << what;
        // One row of cells of every band at the least, else the budget.
        EXPECT_LE(*bytes, std::max<std::int64_t>(budget, std::int64_t(g.bands) * g.cell_bytes)) << what;
    }
    // Whole rows when a row fits, in whole blocks of the target where the
    // budget holds one.
    const auto strips = copy_tiles_for(10000, 10000, 1, 4, 128, budget);
    EXPECT_EQ(strips.columns, 10000);
    EXPECT_EQ(strips.rows, 384);
    const auto thin = copy_tiles_for(65536, 65536, 2, 8, 128, budget);
    EXPECT_EQ(thin.columns, 65536);
    EXPECT_EQ(thin.rows, 16);
    // A row wider than the budget: tiles of a row.
    const auto wide = copy_tiles_for(int(int_max), 4, 1, 8, 1, budget);
    EXPECT_EQ(wide.columns, budget / 8);
    EXPECT_EQ(wide.rows, 1);
    // A small grid is one tile.
    const auto whole = copy_tiles_for(100, 100, 1, 1, 1, budget);
    EXPECT_EQ(whole.columns, 100);
    EXPECT_EQ(whole.rows, 100);
}

} // namespace
