// How many bands a raster has, as its description lists them: the writer
// needs it to know how many values a block of px must hold.
#pragma once

#include "raster_object.h"

#include <cstdint>
#include <optional>

namespace tess::r {

// The number of entries under "bands" in raster.rasterinfo(); nullopt when
// the description has no such list.
std::optional<int64_t> raster_band_count(raster_object& raster);

} // namespace tess::r
