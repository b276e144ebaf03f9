// Cell counts, byte sizes and copy tiles of grids and pixel blocks, taken in
// 64 bits: a size that does not fit is refused, never wrapped (65536 x 65536
// cells are 2^32, which a 32-bit count makes 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace host {

// columns x rows x planes; nullopt for a negative factor or a product above
// 2^63 - 1.
inline std::optional<std::int64_t> cell_count(std::int64_t columns, std::int64_t rows, std::int64_t planes = 1)
{
    if (columns < 0 || rows < 0 || planes < 0) return std::nullopt;
    std::int64_t cells = 0;
    if (__builtin_mul_overflow(columns, rows, &cells) || __builtin_mul_overflow(cells, planes, &cells))
        return std::nullopt;
    return cells;
}

// The bytes of that many cells of `cell_bytes` each; nullopt as above.
inline std::optional<std::int64_t> byte_count(std::int64_t columns, std::int64_t rows, std::int64_t planes,
                                              std::int64_t cell_bytes)
{
    const auto cells = cell_count(columns, rows, planes);
    std::int64_t bytes = 0;
    if (!cells || cell_bytes < 0 || __builtin_mul_overflow(*cells, cell_bytes, &bytes)) return std::nullopt;
    return bytes;
}

// The cells of one plane array (a SAFEARRAY counts its elements in 32 bits);
// nullopt when the plane has more than 2^32 - 1 of them.
inline std::optional<std::uint32_t> plane_cells(std::int64_t columns, std::int64_t rows)
{
    const auto cells = cell_count(columns, rows);
    if (!cells || *cells > std::int64_t(UINT32_MAX)) return std::nullopt;
    return std::uint32_t(*cells);
}

// The tiles a save copies a grid in: whole rows of the grid when one row of
// every band fits the budget (each source block is then read once), else
// rows of `budget`-sized tiles. Tile heights are a multiple of the target's
// block height where the budget allows, so that tiles end on whole blocks.
struct copy_tiles {
    int columns = 0;
    int rows = 0;
};
inline copy_tiles copy_tiles_for(int grid_columns, int grid_rows, int bands, int cell_bytes, int block_rows,
                                 std::int64_t budget = std::int64_t(16) << 20)
{
    const std::int64_t cell = std::max<std::int64_t>(1, std::int64_t(std::max(bands, 1)) * std::max(cell_bytes, 1));
    const std::int64_t cells = std::max<std::int64_t>(1, budget / cell);
    copy_tiles tiles;
    tiles.columns = int(std::clamp<std::int64_t>(cells, 1, std::max(grid_columns, 1)));
    std::int64_t rows = std::max<std::int64_t>(1, cells / tiles.columns);
    if (block_rows > 1 && rows >= block_rows) rows -= rows % block_rows;
    tiles.rows = int(std::clamp<std::int64_t>(rows, 1, std::max(grid_rows, 1)));
    return tiles;
}

} // namespace host
