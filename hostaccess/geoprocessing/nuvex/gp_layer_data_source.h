// Layer values of the Nuvex host as the data they show.
#pragma once

#include "stelmar/gp_values.h"
#include "winc/variant.h"

namespace tess {

// The catalog path of the dataset behind a layer value; the value's text
// when there is none.
VARIANT gp_layer_data_source(stelmar::gp_value* value);

} // namespace tess
