// What both editions' make_layer do, over their own layer classes: each
// takes (layer_state, data) with data the feature class of feature layers.
#pragma once

#include "open_map/layer_objects.h"

#include "host_error.h"

#include "stelmar/feature_class.h"

namespace host {

template <class FeatureLayer, class RasterLayer, class ImageLayer>
HRESULT make_layer_of(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    void** target = reinterpret_cast<void**>(out);
    layer_state state{std::move(name), valid && data != nullptr};
    switch (kind) {
    case stelmar::layer_kind::feature: {
        CComQIPtr<stelmar::feature_class> feature_class(data);
        state.valid = state.valid && feature_class;
        return FeatureLayer::create_instance(IID_IUnknown, target, std::move(state), feature_class.p);
    }
    case stelmar::layer_kind::raster: return RasterLayer::create_instance(IID_IUnknown, target, std::move(state), data);
    case stelmar::layer_kind::image: return ImageLayer::create_instance(IID_IUnknown, target, std::move(state), data);
    default: return report_failure(E_INVALIDARG, u"unknown layer kind");
    }
}

} // namespace host
