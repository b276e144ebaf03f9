#include "spatial_reference/gdal_from_host.h"

namespace tess {

// The Dorrin host has no GDAL probe: GDAL always comes from its bin folder.
HMODULE load_gdal_from_host() { return nullptr; }

} // namespace tess
