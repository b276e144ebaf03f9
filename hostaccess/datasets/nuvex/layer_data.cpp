// The data behind the Nuvex host's layers.
#include "datasets/layer_data.h"

#include "stelmar/feature_class.h"
#include "stelmar/map_layers.h"
#include "stelmar/raster_dataset.h"

namespace tess {
namespace {

// What a feature layer's display draws, when that is a feature class.
CComQIPtr<stelmar::feature_class> displayed_feature_class(IUnknown* layer)
{
    // Any step that fails to supply an interface yields null, so layer_table falls back to the
    // layer's own feature class.
    CComQIPtr<stelmar::layer_display> display_side(layer);
    if (!display_side) return nullptr;
    CComPtr<stelmar::display> display;
    display_side->get_display(&display);
    if (!display) return nullptr;
    CComPtr<IUnknown> data;
    display->get_data(&data);
    return CComQIPtr<stelmar::feature_class>(data);
}

} // namespace

bool layer_raster(IUnknown* object, CComPtr<stelmar::raster_dataset>& out)
{
    if (!object) return false;
    // A raster layer's data must itself be the raster dataset; an image layer goes through its
    // raster and colour-map access instead.
    if (CComQIPtr<stelmar::raster_layer> layer{object}) {
        CComPtr<IUnknown> data;
        layer->get_data(&data);
        if (!data) return false;
        // QueryInterface writes into out.p without releasing it, which is why out must be empty.
        return data.QueryInterface(&out.p) == S_OK;
    }
    if (CComQIPtr<stelmar::image_layer> layer{object}) {
        CComPtr<IUnknown> raster;
        layer->get_raster(&raster);
        return raster_dataset_of_raster(raster, out);
    }
    return false;
}

bool layer_table(IUnknown* object, CComPtr<stelmar::feature_class>* out)
{
    if (!object) return false;
    // Order of preference: the object as a feature class, then what a feature layer's display
    // draws, then the layer's own feature class.
    CComQIPtr<stelmar::feature_class> found(object);
    if (!found) {
        CComQIPtr<stelmar::feature_layer> layer(object);
        if (!layer) return false;
        found = displayed_feature_class(object);
        if (!found) {
            CComPtr<stelmar::feature_class> own;
            layer->get_feature_class(&own);
            found = own.p;
        }
    }
    if (!found) return false;
    // out may be null when only the yes-or-no answer is wanted.
    if (out) *out = found.p;
    return true;
}

} // namespace tess
