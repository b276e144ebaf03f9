// Mosaic datasets in file geodatabases: a catalog feature class of the
// mosaic's name and the definition beside the geodatabase's rasters.
#pragma once

#include "datasets/store_handle.h"

#include "winc/unknown.h"

#include <memory>
#include <string>

namespace host {

// `name` as stored (find_gdb_mosaic).
HRESULT open_mosaic_dataset(std::shared_ptr<store_handle> gdb, const std::string& name, REFIID riid, void** out);

} // namespace host
