#include "geoprocessing/gp_value_converters.h"

namespace tess {

// The Dorrin host's layer values give no data source: R receives their text.
VARIANT gp_layer_value_as_text(stelmar::gp_value* value) { return gp_value_as_text(value); }

VARIANT gp_layer_value(stelmar::gp_value* value) { return gp_layer_value_as_text(value); }

} // namespace tess
