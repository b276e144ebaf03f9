// The raster function of an opened mosaic dataset. It holds the mosaic rule
// (and answers mosaic_rule), starting from the definition's; changes to it
// change how the mosaic's rasters read, not what is stored.
#pragma once

#include "rasters/mosaics/mosaic_source.h"
#include "rasters/pixel_block_object.h"

#include "stelmar/raster_function.h"

#include <memory>

namespace host {

struct raster_view;

HRESULT make_mosaic_function(std::shared_ptr<mosaic_source> source, stelmar::raster_function** out);

// The cells of a view over the mosaic, as `function` (one made above)
// computes them; throws std::runtime_error for another function.
void read_mosaic_view(stelmar::raster_function* function, const raster_view& view, int x, int y,
                      const block_cells& block);

} // namespace host
