// Making room at a raster's target path: what is there stays unless the
// caller asked for it to be overwritten.
#pragma once

#include "wide_string.h"

namespace tess::r {

// Null when path is free, or was freed because overwrite asked for it;
// otherwise the text to report.
const char* clear_raster_target(const wide_string& path, bool overwrite);

} // namespace tess::r
