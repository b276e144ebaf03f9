// Raster formats by file extension.
#pragma once

#include "wide_string.h"

#include <map>

namespace tess {

// Lower-case extension with its dot ("" for none) -> host format name.
const std::map<wide_string, wide_string>& raster_format_table();
// The table's format (case ignored), else the extension without its dot,
// upper-cased.
wide_string raster_format_for_extension(const wide_string& extension);
} // namespace tess
