/*
 * Builds the host's layers by kind: feature, raster and image. Each keeps a name, a validity flag
 * fixed when it is made, and its data. Feature layers also keep a selection under a mutex, set
 * from outside through set_selection and read through selection(); selectable_layer_of reaches
 * that side from an interface pointer. Image layers make a raster object on each request that
 * leads back to their dataset.
 */
#include "open_map/layer_objects.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/colormap_access.h"
#include "stelmar/feature_class.h"
#include "stelmar/query.h"
#include "stelmar/table.h"

#include <mutex>

namespace host {
namespace {

// `valid` already takes into account whether data was given; make_layer works that out before any
// layer is built.
struct layer_state {
    std::u16string name;
    bool valid;
};

// What a feature layer displays: its feature class, unfiltered.
class display_object final : public com_object<display_object, stelmar::display> {
public:
    explicit display_object(IUnknown* data) : data_(data) {}
    HRESULT get_data(IUnknown** data) override { return hand_out(data_, data); }

private:
    CComPtr<IUnknown> data_;
};

// Its selection is the user's: set by the host application, read by
// geoprocessing tools while they run.
class feature_layer_object final
    : public com_object<feature_layer_object, stelmar::layer, stelmar::feature_layer, stelmar::layer_display,
                        stelmar::layer_selection>,
      public selectable_layer {
public:
    feature_layer_object(layer_state state, stelmar::feature_class* data) : state_(std::move(state)), data_(data) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }
    HRESULT get_feature_class(stelmar::feature_class** data) override { return hand_out(data_, data); }

    // A new display object is made on each call. A layer without a feature class gives S_FALSE and
    // no display.
    HRESULT get_display(stelmar::display** shown) override
    {
        if (shown == nullptr) return E_POINTER;
        *shown = nullptr;
        if (!data_) return S_FALSE;
        return display_object::create_instance(winc::iid_of<stelmar::display>(), reinterpret_cast<void**>(shown),
                                               data_.p);
    }

    // nullopt means no selection has been made, while an empty vector is a selection of no rows.
    // The lock guards against the host setting the selection while a tool reads it.
    void set_selection(std::optional<std::vector<LONG>> ids) override
    {
        std::lock_guard guard(lock_);
        selection_ = std::move(ids);
    }
    std::optional<std::vector<LONG>> selection() const override
    {
        std::lock_guard guard(lock_);
        // The selection is returned as a copy taken under the lock, so a later set_selection
        // cannot change what the caller holds.
        return selection_;
    }

private:
    layer_state state_;
    CComPtr<stelmar::feature_class> data_;
    // It is mutable so that the const selection() can lock it.
    mutable std::mutex lock_;
    std::optional<std::vector<LONG>> selection_;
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

// The raster an image layer shows. Until rasters are views of their own it
// only leads back to its dataset.
class image_raster_object final : public com_object<image_raster_object, stelmar::colormap_access> {
public:
    explicit image_raster_object(IUnknown* dataset) : dataset_(dataset) {}
    HRESULT get_raster_dataset(IUnknown** dataset) override { return hand_out(dataset_, dataset); }
    // An image layer shows its dataset as it is: no colour map or table of
    // its own.
    HRESULT get_colormap(stelmar::colormap** colors) override { return hand_out(CComPtr<stelmar::colormap>(), colors); }
    HRESULT put_colormap(stelmar::colormap*) override
    {
        return report_failure(E_NOTIMPL, u"an image layer's raster takes no colour map");
    }
    HRESULT get_attribute_table(stelmar::table** table) override
    {
        return hand_out(CComPtr<stelmar::table>(), table);
    }

private:
    CComPtr<IUnknown> dataset_;
};

class image_layer_object final : public com_object<image_layer_object, stelmar::layer, stelmar::image_layer> {
public:
    image_layer_object(layer_state state, IUnknown* data) : state_(std::move(state)), data_(data) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override { return put_bool(state_.valid, valid); }
    HRESULT get_name(BSTR* name) override { return put_text(state_.name, name); }

    // A new raster is made on each call, over the same dataset. A layer without data gives
    // S_FALSE.
    HRESULT get_raster(IUnknown** raster) override
    {
        if (raster == nullptr) return E_POINTER;
        *raster = nullptr;
        if (!data_) return S_FALSE;
        return image_raster_object::create_instance(IID_IUnknown, reinterpret_cast<void**>(raster), data_.p);
    }

private:
    layer_state state_;
    CComPtr<IUnknown> data_;
};

} // namespace

selectable_layer* selectable_layer_of(IUnknown* object)
{
    // Only feature layers answer layer_selection, and dynamic_cast moves across to their
    // selectable_layer base. No reference is kept, so the caller must keep `object` alive.
    CComQIPtr<stelmar::layer_selection> marked(object);
    return marked ? dynamic_cast<selectable_layer*>(marked.p) : nullptr;
}

HRESULT make_layer(std::u16string name, LONG kind, IUnknown* data, bool valid, IUnknown** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    void** target = reinterpret_cast<void**>(out);
    // A layer counts as valid only if it was asked to be valid and it has data. For example, valid
    // true with null data gives an invalid layer.
    layer_state state{std::move(name), valid && data != nullptr};
    switch (kind) {
    case stelmar::layer_kind::feature: {
        CComQIPtr<stelmar::feature_class> feature_class(data);
        // Feature data must answer the feature_class interface. Data that does not still gives a
        // feature layer, but an invalid one with a null feature class.
        state.valid = state.valid && feature_class;
        return feature_layer_object::create_instance(IID_IUnknown, target, std::move(state), feature_class.p);
    }
    case stelmar::layer_kind::raster:
        // Raster and image layers keep their data as given, without checking which interfaces it
        // answers.
        return raster_layer_object::create_instance(IID_IUnknown, target, std::move(state), data);
    case stelmar::layer_kind::image:
        return image_layer_object::create_instance(IID_IUnknown, target, std::move(state), data);
    // An unknown kind fails and leaves `out` null.
    default: return report_failure(E_INVALIDARG, u"unknown layer kind");
    }
}

} // namespace host
