// The settings a storage definition and a raster definition carry.
#pragma once

#include "stelmar/raster_creation.h"

#include "winc/atl.h"

#include <optional>
#include <string>

namespace host {

struct storage_settings {
    std::optional<double> origin_x, origin_y, cell_x, cell_y;
    LONG tile_width = 128;
    LONG tile_height = 128;
    std::string creation_text;
};
// Defaults for null or foreign objects.
storage_settings settings_of(stelmar::storage_definition* storage);
// The reference put on one of Plexcore's raster definitions.
CComPtr<stelmar::spatial_reference> reference_of(stelmar::raster_definition* definition);

} // namespace host
