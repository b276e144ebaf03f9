// The Dorrin host's layers: the layer interface, the Dorrin feature-layer,
// layer-definition and raster-layer interfaces, and the dataset interface
// (a face showing the layer's data). None answers the Nuvex layer roles.
#include "open_map/layer_objects.h"
#include "open_map/layer_making.h"

#include "com_object.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/selection_set_object.h"
#include "datasets/text_out.h"
#include "open_map/dorrin/layer_dataset_face.h"

#include "stelmar/dataset.h"
#include "stelmar/dorrin_layers.h"
#include "stelmar/feature_class.h"

namespace host {
namespace {

// Gives every Dorrin layer its name, its validity and its data, and answers the dataset interface
// with a face instead of from its own interface list.
template <class Derived, class... Roles>
class dorrin_layer : public com_object<Derived, stelmar::layer, Roles...> {
    using base = com_object<Derived, stelmar::layer, Roles...>;

public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // Each query makes a new face, so two queries return two different dataset objects. The
        // face holds this layer and so keeps it alive.
        if (riid == winc::iid_of<stelmar::dataset>()) return make_layer_dataset_face(this->identity(), data_, object);
        return base::QueryInterface(riid, object);
    }

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }

protected:
    dorrin_layer(layer_state state, IUnknown* data) : state_(std::move(state)), data_(data) {}

    layer_state state_;
    // For feature layers this is the feature class, and it is also what the dataset face reads
    // from.
    CComPtr<IUnknown> data_;
};

// A selection set over the layer's feature class holding `ids`.
HRESULT selection_of(stelmar::feature_class* data, const std::vector<LONG>& ids, stelmar::selection_set** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    const ogr_table* table = ogr_table_of(data);
    // The data must have a table behind it; otherwise no selection set can be built.
    if (table == nullptr) return report_failure(E_FAIL, u"the layer's data is missing");
    return guarded([&] {
        CComPtr<stelmar::selection_set> set;
        HRESULT hr = make_selection_set(table->source(), &set);
        for (LONG id : ids)
            if (SUCCEEDED(hr)) hr = set->add(id);
        if (FAILED(hr)) return hr;
        *out = set.Detach();
        return S_OK;
    });
}

class feature_layer_object final
    : public dorrin_layer<feature_layer_object, stelmar::dorrin_feature_layer, stelmar::layer_definition>,
      public selectable_layer {
public:
    feature_layer_object(layer_state state, stelmar::feature_class* data)
        : dorrin_layer(std::move(state), data), feature_class_(data)
    {
    }

    HRESULT get_feature_class(stelmar::feature_class** data) override { return hand_out(feature_class_, data); }

    // No selection made is a selection of no row.
    HRESULT get_selection_set(stelmar::selection_set** out) override
    {
        // Having no selection gives an empty set, not S_FALSE.
        return selection_of(feature_class_, selection().value_or(std::vector<LONG>()), out);
    }

    HRESULT get_definition_selection_set(stelmar::selection_set** out) override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        const auto ids = definition_ids();
        // Having no definition gives S_FALSE with a null set. This tells it apart from a
        // definition that selects no rows, which gives an empty set.
        return ids ? selection_of(feature_class_, *ids, out) : S_FALSE;
    }

    HRESULT get_definition_query(BSTR* query) override { return put_text(definition_query(), query); }

private:
    CComPtr<stelmar::feature_class> feature_class_;
};

// Its data leads to the raster dataset directly.
class raster_layer_object final : public dorrin_layer<raster_layer_object, stelmar::dorrin_raster_layer_data> {
public:
    raster_layer_object(layer_state state, IUnknown* data) : dorrin_layer(std::move(state), data) {}
    // The data is handed out as it was given, without any query for an interface.
    HRESULT get_object(IUnknown** data) override { return hand_out(data_, data); }
};

// Through a raster, as the host's image layers show their datasets.
class image_layer_object final : public dorrin_layer<image_layer_object, stelmar::dorrin_raster_layer> {
public:
    image_layer_object(layer_state state, IUnknown* data) : dorrin_layer(std::move(state), data) {}
    // Null data gives S_FALSE and no raster.
    HRESULT get_raster(IUnknown** raster) override { return make_image_raster(data_, raster); }
};

} // namespace

// Only feature layers answer dorrin_feature_layer, and dynamic_cast then moves across to their
// selectable_layer base. The pointer returned holds no reference, so the caller must keep `object`
// alive while using it.
selectable_layer* selectable_layer_of(IUnknown* object)
{
    CComQIPtr<stelmar::dorrin_feature_layer> layer(object);
    return layer ? dynamic_cast<selectable_layer*>(layer.p) : nullptr;
}

// All three kinds, and the validity rules, come from make_layer_of.
HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out)
{
    return make_layer_of<feature_layer_object, raster_layer_object, image_layer_object>(std::move(name), kind, data,
                                                                                        valid, out);
}

} // namespace host
