#include "rasters/raster_copy.h"

#include "datasets/gdal_errors.h"
#include "rasters/cell_count.h"
#include "rasters/pixel_types.h"

#include <gdal_priv.h>

#include <cstdint>
#include <set>
#include <stdexcept>

namespace host {
namespace {

int block_rows_of(const raster_view& view)
{
    int columns = 0, rows = 0;
    view.bands.front().store->band(view.bands.front().number).GetBlockSize(&columns, &rows);
    return rows;
}

// What GDAL keeps of the stores' blocks (written ones go to the files
// first): without this its cache grows to its own limit, a share of the
// machine's memory, over a large copy.
void drop_cached_blocks(const raster_view& from, const raster_view& to)
{
    std::set<raster_store*> stores;
    for (const raster_view* view : {&from, &to})
        for (const band_ref& band : view->bands)
            if (!band.store->pending()) stores.insert(band.store.get());
    gdal_quiet quiet;
    for (raster_store* store : stores) {
        CPLErrorReset();
        store->gdal().FlushCache(false);
        if (CPLGetLastErrorType() >= CE_Failure) throw std::runtime_error(quiet.message("cannot write cells"));
    }
}

} // namespace

void copy_view_cells(const raster_view& from, const raster_view& to)
{
    const raster_grid& grid = to.grid;
    const LONG type = to.effective_pixel_type();
    const int planes = int(to.bands.size());
    const copy_tiles tiles = copy_tiles_for(grid.columns, grid.rows, planes, cell_bytes(type), block_rows_of(to));
    // One block serves every tile: cells of a tile past the grid's edge are
    // read as NoData and not written.
    CComPtr<stelmar::pixel_block> block;
    const HRESULT hr = make_pixel_block(tiles.columns, tiles.rows, planes, type, &block);
    if (FAILED(hr)) throw std::runtime_error("cannot hold a tile of the copy");
    const block_cells cells = cells_of_block(block);
    for (std::int64_t y = 0; y < grid.rows; y += tiles.rows) {
        for (std::int64_t x = 0; x < grid.columns; x += tiles.columns) {
            read_view(from, int(x), int(y), cells);
            write_view(to, int(x), int(y), cells);
        }
        drop_cached_blocks(from, to);
    }
}

} // namespace host
