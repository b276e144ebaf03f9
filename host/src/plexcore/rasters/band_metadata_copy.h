// What a saved copy keeps of its source bands besides their cells, so that
// it means what its source meant: scale and offset (cells stored as
// hundredths of a degree stay hundredths), unit, name, category names,
// colour table and attribute table.
#pragma once

#include "rasters/raster_view.h"

class GDALDataset;

namespace host {

// Band p + 1 of `copy` takes what plane p's band of `view` has. What the
// copy's format cannot hold is left out: GDAL refuses it or drops it, and
// the cells are not touched either way. Mosaics compute their cells and
// have no source bands to take from.
void copy_band_metadata(const raster_view& view, GDALDataset& copy);

} // namespace host
