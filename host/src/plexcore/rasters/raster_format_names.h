// The format names raster datasets report, as the host names them.
#pragma once

#include <filesystem>
#include <string>

namespace host {

// By extension: GRID without one, IMAGINE Image, TIFF, CACHE, JPEG, JPEG2000,
// MRF; any other extension upper-cased without its dot.
std::string format_for_file(const std::filesystem::path& file);
// Rasters stored inside a file geodatabase.
inline constexpr const char* gdb_raster_format = "GDB";

} // namespace host
