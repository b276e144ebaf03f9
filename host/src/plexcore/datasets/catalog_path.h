// Catalog paths: which kind of store a file-system path is, and turning a
// path into the host object it names.
#pragma once

#include "datasets/enumerations.h"

#include "winc/unknown.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace host {

// By name, as the host decides before looking inside (ASCII case ignored).
bool is_gdb_name(const std::filesystem::path& path);
bool is_sqlite_name(const std::filesystem::path& path);

// A file GDAL can open as a raster, leaving out the side files of rasters
// (world files, overviews, auxiliary XML) and vector formats.
bool is_raster_file(const std::filesystem::path& path);

// The datasets directly in a folder: geodatabases and GeoPackage/SQLite
// files (type 2), then raster files (type 12), each by name.
std::vector<named_type> folder_children(const std::filesystem::path& folder);

// The host object at a POSIX catalog path (see
// geoprocessing_utilities::open_from_path): S_OK and the object, S_FALSE and
// null when the path names no dataset, a failure with a description when the
// store exists but cannot be read.
HRESULT open_catalog_path(std::u16string_view path, IUnknown** out);

} // namespace host
