// The host's point class standing for a pair of cell counts (columns, rows)
// or a cell's column and row.
#pragma once

#include "stelmar/geometry.h"
#include "winc/atl.h"

namespace tess {

// Null when the point cannot be created.
CComPtr<stelmar::point> cell_pair(double x, double y);

} // namespace tess
