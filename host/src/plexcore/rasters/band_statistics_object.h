// A band's statistics as its dataset stores them (GDAL's STATISTICS_*
// metadata items).
#pragma once

#include "stelmar/raster_band.h"

class GDALRasterBand;

namespace host {

// Valid when the band carries GDAL's four statistics items; the median and
// the skip factors are the items compute_statistics adds.
bool band_has_statistics(GDALRasterBand& band);
// A snapshot of the band's items.
HRESULT make_band_statistics(GDALRasterBand& band, stelmar::band_statistics** out);

} // namespace host
