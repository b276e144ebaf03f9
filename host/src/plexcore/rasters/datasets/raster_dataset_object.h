// Raster datasets: raster files and the rasters of file geodatabases.
#pragma once

#include "rasters/raster_store.h"

#include "winc/unknown.h"

#include <memory>

class GDALDataset;

namespace host {

HRESULT open_raster_dataset(std::shared_ptr<raster_store> store, REFIID riid, void** out);

// The raster's extent from its geotransform (pixel space without one).
struct raster_extent {
    double xmin, ymin, xmax, ymax;
};
raster_extent extent_of(GDALDataset& raster);

} // namespace host
