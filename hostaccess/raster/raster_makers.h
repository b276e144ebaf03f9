// Making raster_objects: over bands of an opened dataset, or over a raster
// dataset created for them.
#pragma once

#include "dataset_object.h"
#include "raster_object.h"
#include "sr_spec.h"
#include "wide_string.h"

#include "stelmar/dataset.h"
#include "stelmar/names.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/spatial_reference.h"
#include "winc/atl.h"

#include <cstdint>
#include <vector>

namespace tess {

raster_object* open_raster(dataset_object* dataset, const std::vector<int32_t>& bands);
raster_object* make_raster_object(stelmar::dataset* dataset, const std::vector<int32_t>& bands);
raster_object* create_raster(const wide_string& path, double origin_x, double origin_y, double cellsize_x,
                             double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                             int32_t compression_type, const sr_spec& spec);
bool create_raster_dataset(stelmar::dataset_name* name, double origin_x, double origin_y, double cellsize_x,
                           double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                           int32_t compression_type, stelmar::spatial_reference* reference,
                           CComPtr<stelmar::raster_dataset>& out);

// "PACKETSIZE=" and 4096 / tile size, for CACHE rasters.
wide_string packet_size_text(int32_t tile_size);
// The CACHE tile size from the storage definition's tile width and height.
int32_t cache_tile_size(int32_t width, int32_t height);

} // namespace tess
