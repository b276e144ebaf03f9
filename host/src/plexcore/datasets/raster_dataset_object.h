// Raster files opened by path.
#pragma once

#include "datasets/store_handle.h"

#include "winc/unknown.h"

#include <memory>

namespace host {

HRESULT open_raster_dataset(std::shared_ptr<store_handle> store, REFIID riid, void** out);

// The raster's extent from its geotransform (pixel space without one).
struct raster_extent {
    double xmin, ymin, xmax, ymax;
};
raster_extent extent_of(GDALDataset& raster);

} // namespace host
