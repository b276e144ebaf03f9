// Gridded data: a raster file, later also rasters inside geodatabases. The
// raster work adds the band collection, formats and the rest here.
#pragma once

#include "winc/unknown.h"

namespace stelmar {

// A raster dataset also answers dataset (type 12) and geodataset.
struct raster_dataset : IUnknown {
    WINC_IID("778C34F0-FF4C-4511-9CCB-653C40D3C970");
};

} // namespace stelmar
