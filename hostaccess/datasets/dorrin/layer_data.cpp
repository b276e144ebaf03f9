// The data behind the Dorrin host's layers.
#include "datasets/layer_data.h"

#include "stelmar/dorrin_layers.h"
#include "stelmar/feature_class.h"
#include "stelmar/raster_dataset.h"

namespace tess {

bool layer_raster(IUnknown* object, CComPtr<stelmar::raster_dataset>& out)
{
    if (!object) return false;
    if (CComQIPtr<stelmar::dorrin_raster_layer> layer{object}) {
        CComPtr<IUnknown> raster;
        layer->get_raster(&raster);
        return raster_dataset_of_raster(raster, out);
    }
    if (CComQIPtr<stelmar::dorrin_raster_layer_data> layer{object}) {
        CComPtr<IUnknown> data;
        layer->get_object(&data);
        if (!data) return false;
        return data.QueryInterface(&out.p) == S_OK;
    }
    return false;
}

// A feature layer's feature class replaces the object's own, also when the
// layer gives none.
bool layer_table(IUnknown* object, CComPtr<stelmar::feature_class>* out)
{
    if (!object) return false;
    CComPtr<stelmar::feature_class> found;
    if (CComQIPtr<stelmar::dorrin_feature_layer> layer{object}) {
        layer->get_feature_class(&found);
    } else {
        found = CComQIPtr<stelmar::feature_class>(object).p;
    }
    if (!found) return false;
    if (out) *out = found.p;
    return true;
}

} // namespace tess
