// Which datasets a raster view reads its cells from (stelmar::raster_sources).
#pragma once

#include "winc/types.h"

#include <filesystem>

namespace host {

struct raster_view;
class mosaic_source;

// Whether two paths name one dataset: the same file (links followed), or,
// for datasets inside a geodatabase, which are no files, the same
// geodatabase and the same name without regard to ASCII case.
bool same_dataset_path(const std::filesystem::path& a, const std::filesystem::path& b);

// stelmar::source_role of the dataset at `path` for the view.
LONG source_role(const raster_view& view, const std::filesystem::path& path);
// The same for a view over a mosaic: the mosaic itself is its own source,
// a file its catalog lists a member (a catalog that does not read lists
// none).
LONG mosaic_source_role(const mosaic_source& mosaic, const std::filesystem::path& path);

} // namespace host
