// Copying what one raster view reads into the bands of another, tile by tile
// (cell_count.h): a save holds a few blocks of cells, whatever the size of
// the raster.
#pragma once

#include "rasters/raster_view.h"

namespace host {

// `to` is a direct view of the same size as `from`, one band per plane of
// `from`. GDAL's cached blocks of both are dropped after each row of tiles.
void copy_view_cells(const raster_view& from, const raster_view& to);

} // namespace host
