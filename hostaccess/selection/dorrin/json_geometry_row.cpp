#include "selection/geometry_column_builders.h"

#include "selection/propvariant_makers.h"

namespace tess {

// The Dorrin host writes no JSON: every row of a JSON column stays null, and
// neither the JSON writer nor its property set is made.
PROPVARIANT json_geometry_row(json_column_builder&, stelmar::geometry*) { return pv_null(); }

} // namespace tess
