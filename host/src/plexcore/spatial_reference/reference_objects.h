// Plexcore's spatial-reference objects as the factory and the class table
// make them. Every reference answers the same four interfaces; the unknown
// coordinate system answers its marker besides.
#pragma once

#include "stelmar/spatial_reference.h"

#include <ogr_spatialref.h>

#include <memory>

namespace plexcore {

// A reference over `srs` (axis order already set by the caller) with the
// factory code already known.
HRESULT new_spatial_reference(std::unique_ptr<OGRSpatialReference> srs, LONG code,
                              stelmar::spatial_reference** out);

HRESULT create_unknown_coordinate_system(REFIID riid, void** object);

} // namespace plexcore
