// Making room at a raster's target path: what is there stays unless the
// caller asked for it to be overwritten.
#pragma once

#include "wide_string.h"

namespace tess::r {

// Null when path is free or was freed; otherwise the text to report, and
// nothing was deleted unless the host's deletion itself failed part-way.
const char* clear_raster_target(const wide_string& path, bool overwrite);

} // namespace tess::r
