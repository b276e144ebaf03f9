// The array of the geoprocessing environment's settings, reached the
// edition's way.
#pragma once

#include "stelmar/gp_parameters.h"
#include "winc/atl.h"

namespace tess {

// Null when a host object on the way is missing.
CComPtr<stelmar::gp_array> environment_settings();

} // namespace tess
