// What a raster format can hold, so that a creation or a save either stores
// the cells, bands and NoData it was given or fails naming what the format
// lacks, instead of letting a driver convert the cells on the way.
#pragma once

#include "winc/types.h"

#include <filesystem>
#include <string>

class GDALDataset;
class GDALDriver;

namespace host {

// Throws std::runtime_error ("<format> cannot hold ...") before anything is
// made when `driver` cannot store `bands` bands of `pixel_type` cells (with
// NoData when `nodata`). From GDAL's description of the driver (its creation
// data types, its NBITS and PIXELTYPE options) and the rules of the drivers
// that accept more than they keep (XYZ, JPEG, PNG, GIF).
void check_format_holds(const std::string& format, GDALDriver& driver, LONG pixel_type, int bands, bool nodata);

// Whether a file of `driver` keeps a NoData value (XYZ keeps none).
bool format_holds_nodata(const GDALDriver& driver);

// After `driver` copied `source` to `copy`: opens the copy as a reader would
// and throws std::runtime_error when its band count, its bands' pixel types
// (where the driver records one) or their NoData differ from the source's.
// `warning` is what GDAL said during the copy; it joins the text.
void check_copy_holds(GDALDriver& driver, GDALDataset& source, const std::filesystem::path& copy,
                      const std::string& warning);

} // namespace host
