// The host application's side of the open map.
#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "open_map/layer_objects.h"
#include "open_map/map_members.h"

#include "stelmar/feature_class.h"
#include "stelmar/map_layers.h"
#include "stelmar/raster_dataset.h"

#include "winc/safearray.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace host {
namespace {

// add_layer opens a catalog path and wraps it in a layer, add_member stores any object as it is,
// and select_ids and define_layer record the user's choices on a feature layer that is already in
// the map.
class open_map_object final : public com_object<open_map_object, stelmar::map_registration> {
public:
    HRESULT add_layer(BSTR name, LONG kind, BSTR catalog_path, VARIANT_BOOL valid) override
    {
        // SysStringLen gives 0 for a null BSTR, so a null name is refused as well.
        if (SysStringLen(name) == 0) return report_failure(E_INVALIDARG, u"a map member needs a name");
        if (kind < stelmar::layer_kind::feature || kind > stelmar::layer_kind::image)
            return report_failure(E_INVALIDARG, u"unknown layer kind");
        return guarded([&] {
            // A source that does not open, or opens as the wrong kind, makes
            // a broken layer, as a map keeps layers whose data went away.
            CComPtr<IUnknown> data;
            // After a failed open, data is released so that every failure leaves it null.
            if (FAILED(open_catalog_path(view_of(catalog_path), &data))) data.Release();
            if (data) {
                // Feature layers need a feature class, and the other kinds need a raster dataset.
                // A raster path added with kind feature therefore becomes a broken feature layer
                // with null data.
                const bool fits = kind == stelmar::layer_kind::feature
                                      ? bool(CComQIPtr<stelmar::feature_class>(data))
                                      : bool(CComQIPtr<stelmar::raster_dataset>(data));
                if (!fits) data.Release();
            }
            CComPtr<IUnknown> layer;
            // Any VARIANT_BOOL other than VARIANT_FALSE counts as valid.
            const HRESULT hr = make_layer(std::u16string(view_of(name)), kind, data, valid != VARIANT_FALSE, &layer);
            if (FAILED(hr)) return hr;
            // The catalog path is recorded even when it did not open.
            add_map_member(view_of(name), layer, view_of(catalog_path));
            return S_OK;
        });
    }

    HRESULT add_member(BSTR name, IUnknown* member) override
    {
        if (SysStringLen(name) == 0) return report_failure(E_INVALIDARG, u"a map member needs a name");
        if (member == nullptr) return report_failure(E_INVALIDARG, u"a map member needs an object");
        return guarded([&] {
            add_map_member(view_of(name), member);
            return S_OK;
        });
    }

    // Returns S_FALSE rather than a failure when no member has that name.
    HRESULT remove(BSTR name) override { return remove_map_member(view_of(name)) ? S_OK : S_FALSE; }

    HRESULT clear() override
    {
        clear_map();
        return S_OK;
    }

    HRESULT select_ids(BSTR name, SAFEARRAY* ids) override
    {
        return guarded([&] {
            // Only this edition's feature layers qualify. A raster layer, or an object added
            // through add_member, gives the no-feature-layer failure.
            selectable_layer* layer = feature_layer_named(name);
            if (layer == nullptr) return no_feature_layer(name);
            std::optional<std::vector<LONG>> read;
            // A null array clears the selection (nullopt). An array that is not a one-dimensional
            // VT_I4 vector is refused, and the selection stays as it was.
            if (ids != nullptr && !(read = ids_of(ids)))
                return report_failure(E_INVALIDARG, u"selected ids come as a vector of VT_I4");
            layer->set_selection(std::move(read));
            return S_OK;
        });
    }

    HRESULT define_layer(BSTR name, BSTR query, SAFEARRAY* ids) override
    {
        return guarded([&] {
            selectable_layer* layer = feature_layer_named(name);
            if (layer == nullptr) return no_feature_layer(name);
            std::optional<std::vector<LONG>> read;
            if (ids != nullptr && !(read = ids_of(ids)))
                return report_failure(E_INVALIDARG, u"a definition's ids come as a vector of VT_I4");
            // The query and ids replace the old definition together, under the layer's one lock.
            layer->set_definition(std::u16string(view_of(query)), std::move(read));
            return S_OK;
        });
    }

private:
    static selectable_layer* feature_layer_named(BSTR name) { return selectable_layer_of(find_map_member(view_of(name))); }
    static HRESULT no_feature_layer(BSTR name)
    {
        return report_failure(E_INVALIDARG, u"the open map has no feature layer '" + std::u16string(view_of(name)) + u"'");
    }

    static std::optional<std::vector<LONG>> ids_of(SAFEARRAY* ids)
    {
        VARTYPE type = VT_EMPTY;
        LONG lower = 0, upper = -1;
        if (SafeArrayGetDim(ids) != 1 || FAILED(SafeArrayGetVartype(ids, &type)) || type != VT_I4 ||
            FAILED(SafeArrayGetLBound(ids, 1, &lower)) || FAILED(SafeArrayGetUBound(ids, 1, &upper)))
            return std::nullopt;
        std::vector<LONG> values;
        // An empty array, for example lower 0 and upper -1, gives an empty vector rather than
        // nullopt. It therefore selects nothing instead of clearing the selection.
        if (upper < lower) return values;
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(ids, &data))) return std::nullopt;
        const auto* first = static_cast<const LONG*>(data);
        // The count is computed in 64 bits: bounds 0 and 9 give 10 values, and the difference of
        // two extreme LONG bounds would not fit in a LONG.
        values.assign(first, first + (std::int64_t(upper) - lower + 1));
        SafeArrayUnaccessData(ids);
        return values;
    }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_open_map(REFIID riid, void** object)
{
    return host::open_map_object::create_instance(riid, object);
}

} // namespace plexcore
