// Whether a raster format stores the cells written into a dataset it created:
// GDAL's VRT driver creates datasets whose bands refuse every write, so a new
// raster of that format could never hold a cell.
#pragma once

#include <string>

namespace host {

// Throws std::runtime_error ("the raster format <format> cannot be written:
// <GDAL's reason>") when the GDAL driver `driver_name` creates datasets that
// refuse a write. Tried on a one-cell dataset in GDAL's memory files, so
// nothing is made on disk; a driver that cannot create there, or not even
// that, is left to the creation to judge.
void check_format_writable(const std::string& format, const std::string& driver_name);

} // namespace host
