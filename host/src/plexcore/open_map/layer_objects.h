// The layers of the open map: feature, raster and image layers over the
// datasets of catalog paths.
#pragma once

#include "stelmar/map_layers.h"

#include "winc/atl.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

// The user's selection of a feature layer (answered through dynamic_cast by
// Plexcore's feature layers). nullopt: no selection.
class selectable_layer {
public:
    virtual void set_selection(std::optional<std::vector<LONG>> ids) = 0;
    virtual std::optional<std::vector<LONG>> selection() const = 0;

protected:
    ~selectable_layer() = default;
};

// Plexcore's feature layer behind `object`, or null.
selectable_layer* selectable_layer_of(IUnknown* object);

// A layer of `kind` (stelmar::layer_kind) named `name` over `data`: a feature
// class for feature layers, a raster dataset's object otherwise. A null
// `data` or `valid` false gives a broken layer (validity flag false).
HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out);

} // namespace host
