// What the init routine R calls when the package loads this library does, in
// both editions (each exports it under its own name).
#pragma once

#include "r/r_api.h"

namespace tess::r {

// Loads the host-access library once more if the load hook could not (an R
// error when it fails again), then registers the routines.
void initialize_package(DllInfo* info);

} // namespace tess::r
