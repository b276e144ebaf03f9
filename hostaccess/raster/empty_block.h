// A pixel block of a window's size whose cells are not read, for a block
// that is about to be written in full.
#pragma once

#include "stelmar/pixel_block.h"
#include "stelmar/raster.h"
#include "winc/atl.h"

#include <cstdint>

namespace tess {

// Null when the host makes none.
CComPtr<stelmar::pixel_block> empty_block(stelmar::raster* raster, int32_t columns, int32_t rows);

} // namespace tess
