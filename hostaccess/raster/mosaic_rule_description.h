// A mosaic rule as a named list: method, operator, the method's own
// settings and the ascending flag.
#pragma once

#include "stelmar/raster_function.h"
#include "winc/variant.h"

namespace tess {

// VT_NULL for a null rule. A method index the names lack is listed as its
// decimal text, the keys keeping their order.
VARIANT describe_mosaic_rule(stelmar::mosaic_rule* rule);

} // namespace tess
