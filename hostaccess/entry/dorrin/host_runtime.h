// Binding to the Dorrin host through its runtime-binding object.
#pragma once

#include "wide_string.h"

namespace tess {

// Binds the process to the Dorrin product, which loads the host library;
// install_dir receives that library's folder (the host's bin folder) and,
// when the environment has none, GDAL_DATA is pointed at its loxodata/gdaldata.
// COM is initialised on this thread whatever the outcome.
bool bind_host_runtime(wide_string& install_dir);

} // namespace tess
