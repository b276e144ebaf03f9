// The layers of the open map: feature, raster and image layers over the
// datasets of catalog paths. Each edition's host makes its own layer objects
// (nuvex/, dorrin/); what the user did to a feature layer is kept alike.
#pragma once

#include "stelmar/map_layers.h"

#include "winc/atl.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A layer's name and validity flag.
struct layer_state {
    std::u16string name;
    bool valid;
};

// What the user did to a feature layer, set by the host application and read
// by geoprocessing tools while they run: its selection and its definition (a
// where clause and the ids the layer was defined with). nullopt: none.
class selectable_layer {
public:
    void set_selection(std::optional<std::vector<LONG>> ids);
    std::optional<std::vector<LONG>> selection() const;
    // An empty query is no query.
    void set_definition(std::u16string query, std::optional<std::vector<LONG>> ids);
    std::u16string definition_query() const;
    std::optional<std::vector<LONG>> definition_ids() const;

protected:
    virtual ~selectable_layer() = default;

private:
    mutable std::mutex lock_;
    std::optional<std::vector<LONG>> selection_;
    std::u16string definition_query_;
    std::optional<std::vector<LONG>> definition_ids_;
};

// This edition's feature layer behind `object`, or null.
selectable_layer* selectable_layer_of(IUnknown* object);

// A layer of `kind` (stelmar::layer_kind) named `name` over `data`: a feature
// class for feature layers, a raster dataset's object otherwise. A null
// `data` or `valid` false gives a broken layer (validity flag false).
HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out);

// The raster an image layer shows (answering colormap_access), S_FALSE and
// null for a layer without data.
HRESULT make_image_raster(IUnknown* dataset, IUnknown** raster);

} // namespace host
