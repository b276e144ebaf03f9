// Rasters and raster datasets as nested named lists (`rasterinfo` and the
// raster part of a dataset's properties), with the colour-map and
// statistics readers the band descriptions share.
#pragma once

#include "stelmar/colormap_access.h"
#include "stelmar/raster.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/raster_function.h"
#include "winc/variant.h"

#include <cstdint>

namespace tess {

// All of them throw CAtlException when a text or array cannot be made; the
// caller's boundary turns it into its failure result.

// VT_NULL for a null raster or one without raster properties.
VARIANT describe_raster(stelmar::raster* raster, stelmar::raster_function* function);
// VT_NULL for a null dataset.
VARIANT describe_raster_dataset(stelmar::raster_dataset* dataset);

// VT_ARRAY|VT_BSTR of "#rrggbb" texts, or VT_NULL when there is no map or its
// colours cannot be read as an array. Colours that are not 32-bit integers
// throw E_INVALIDARG.
VARIANT colormap_to_hex(stelmar::colormap* colors);

struct band_statistics_values {
    double maximum = 0, minimum = 0, mean = 0, median = 0, standard_deviation = 0;
    int32_t skip_x = 0, skip_y = 0;
};
// False for null or invalid statistics, leaving `values` as it was. A value
// that cannot be read is the quiet NaN (not R's NA); both skip factors are 0
// when either cannot be read.
bool read_band_statistics(stelmar::band_statistics* statistics, band_statistics_values& values);

} // namespace tess
