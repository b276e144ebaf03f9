// The Nuvex host's layers: layer, feature, display, raster and image layer
// interfaces; none answers the dataset interface, as the host's do not.
#include "open_map/layer_objects.h"
#include "open_map/layer_making.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/feature_class.h"

namespace host {
namespace {

// What a feature layer displays: its feature class, unfiltered.
class display_object final : public com_object<display_object, stelmar::display> {
public:
    explicit display_object(IUnknown* data) : data_(data) {}
    // Hands out the same feature class object the layer was made with.
    HRESULT get_data(IUnknown** data) override { return hand_out(data_, data); }

private:
    CComPtr<IUnknown> data_;
};

// Its selection is read through the geoprocessing utilities (layer_selection
// marks it); this host reads no definition.
class feature_layer_object final
    : public com_object<feature_layer_object, stelmar::layer, stelmar::feature_layer, stelmar::layer_display,
                        stelmar::layer_selection>,
      public selectable_layer {
public:
    // data is null for a broken layer, and get_display then answers S_FALSE.
    feature_layer_object(layer_state state, stelmar::feature_class* data) : state_(std::move(state)), data_(data) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }
    HRESULT get_feature_class(stelmar::feature_class** data) override { return hand_out(data_, data); }

    HRESULT get_display(stelmar::display** shown) override
    {
        // *shown is nulled before the data check, so a layer without a feature class answers
        // S_FALSE with a null display.
        if (shown == nullptr) return E_POINTER;
        *shown = nullptr;
        if (!data_) return S_FALSE;
        // Each call makes a new display object over the layer's feature class.
        return display_object::create_instance(winc::iid_of<stelmar::display>(), reinterpret_cast<void**>(shown),
                                               data_.p);
    }

private:
    layer_state state_;
    CComPtr<stelmar::feature_class> data_;
};

class raster_layer_object final
    : public com_object<raster_layer_object, stelmar::layer, stelmar::raster_layer> {
public:
    raster_layer_object(layer_state state, IUnknown* data) : state_(std::move(state)), data_(data) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }
    HRESULT get_data(IUnknown** data) override { return hand_out(data_, data); }

private:
    layer_state state_;
    CComPtr<IUnknown> data_;
};

class image_layer_object final : public com_object<image_layer_object, stelmar::layer, stelmar::image_layer> {
public:
    image_layer_object(layer_state state, IUnknown* data) : state_(std::move(state)), data_(data) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }

    // Nothing is cached: each call asks make_image_raster for a raster over the stored dataset,
    // which may be null for a broken layer.
    HRESULT get_raster(IUnknown** raster) override { return make_image_raster(data_, raster); }

private:
    layer_state state_;
    CComPtr<IUnknown> data_;
};

} // namespace

selectable_layer* selectable_layer_of(IUnknown* object)
{
    // Of this file's three layer classes, only feature_layer_object answers layer_selection, so
    // raster and image layers give null here.
    CComQIPtr<stelmar::layer_selection> marked(object);
    // dynamic_cast from the interface pointer reaches the selectable_layer base of the same
    // object, and gives null for any other object that answers layer_selection.
    return marked ? dynamic_cast<selectable_layer*>(marked.p) : nullptr;
}

HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out)
{
    // The three classes defined above are handed to make_layer_of, which fixes which objects this
    // edition's layers are.
    return make_layer_of<feature_layer_object, raster_layer_object, image_layer_object>(std::move(name), kind, data,
                                                                                        valid, out);
}

} // namespace host
