// The feature dataset between a file geodatabase and a new feature class.
#pragma once

#include "wide_string.h"

#include "stelmar/spatial_reference.h"

namespace tess {

// For <gdb>/<fds>/<name>: makes the geodatabase when it is missing, then
// opens the feature dataset <fds>, or creates it with `reference` when it
// does not open. True when it is there afterwards, and for a path whose
// grandparent is not a ".gdb" (nothing done). False, with the host's text or
// the container step's, otherwise.
bool open_or_create_feature_dataset(const wide_string& path, stelmar::spatial_reference* reference);

} // namespace tess
