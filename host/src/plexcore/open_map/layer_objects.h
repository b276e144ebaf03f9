// The layers of the open map: feature, raster and image layers over the
// datasets of catalog paths.
#pragma once

#include "stelmar/map_layers.h"

#include "winc/atl.h"

#include <string>

namespace host {

// A layer of `kind` (stelmar::layer_kind) named `name` over `data`: a feature
// class for feature layers, a raster dataset's object otherwise. A null
// `data` or `valid` false gives a broken layer (validity flag false).
HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out);

} // namespace host
