// Why a raster cannot be made where a path puts it, for the failures the
// host gives no reason for: a workspace without any raster interface, and a
// path that names a store rather than a dataset in one.
#pragma once

#include "stelmar/names.h"
#include "wide_string.h"

namespace tess {

// "'<store>' is a GeoPackage, which holds no rasters" (an SQLite file
// likewise); "'<store>' holds no rasters" for another kind of store.
wide_string no_raster_workspace_reason(stelmar::workspace_name* workspace);

// For a path the host makes no dataset name of: the GeoPackage or SQLite
// text above for such a file; "'<path>' is a file geodatabase, not a raster
// in one" for a ".gdb"; else "'<path>' names no raster dataset".
wide_string no_raster_name_reason(const wide_string& path);

} // namespace tess
