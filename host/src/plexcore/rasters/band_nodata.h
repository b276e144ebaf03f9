// Putting a band's NoData value into its file, for formats that take it
// only while the file is made (MRF) as for the others.
#pragma once

#include "rasters/raster_store.h"

namespace host {

// Throws std::runtime_error with the reason when the value cannot be kept:
// the band's format holds no NoData (XYZ), or GDAL refuses it.
void put_band_nodata(raster_store& store, int band, double value);

} // namespace host
