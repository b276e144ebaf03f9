#pragma once

#include "winc/unknown.h"
#include "winc/variant.h"

namespace tess {

// The named list xmin, ymin, xmax, ymax of an envelope or of a geodataset's
// extent; VT_NULL for anything else.
VARIANT geodataset_extent_to_list(IUnknown* object);

} // namespace tess
