// Making room at a raster's target path: what is there stays unless the
// caller asked for it to be overwritten, and even then only a raster dataset
// is replaced, never the dataset the raster being saved reads.
#pragma once

#include "raster_object.h"
#include "wide_string.h"

#include <string>

namespace tess::r {

// Called once every other argument was checked, just before the new dataset
// is made: empty when path is free, or was freed because overwrite asked
// for it; otherwise the text to report, with nothing deleted. `saved` is the
// raster to be saved at path, null for a new one.
std::string clear_raster_target(const wide_string& path, bool overwrite, raster_object* saved);

} // namespace tess::r
