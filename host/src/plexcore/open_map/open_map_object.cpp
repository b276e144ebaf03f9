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

namespace host {
namespace {

class open_map_object final : public com_object<open_map_object, stelmar::map_registration> {
public:
    HRESULT add_layer(BSTR name, LONG kind, BSTR catalog_path, VARIANT_BOOL valid) override
    {
        if (SysStringLen(name) == 0) return report_failure(E_INVALIDARG, u"a map member needs a name");
        if (kind < stelmar::layer_kind::feature || kind > stelmar::layer_kind::image)
            return report_failure(E_INVALIDARG, u"unknown layer kind");
        return guarded([&] {
            // A source that does not open, or opens as the wrong kind, makes
            // a broken layer, as a map keeps layers whose data went away.
            CComPtr<IUnknown> data;
            if (FAILED(open_catalog_path(view_of(catalog_path), &data))) data.Release();
            if (data) {
                const bool fits = kind == stelmar::layer_kind::feature
                                      ? bool(CComQIPtr<stelmar::feature_class>(data))
                                      : bool(CComQIPtr<stelmar::raster_dataset>(data));
                if (!fits) data.Release();
            }
            CComPtr<IUnknown> layer;
            const HRESULT hr = make_layer(std::u16string(view_of(name)), kind, data, valid != VARIANT_FALSE, &layer);
            if (FAILED(hr)) return hr;
            add_map_member(view_of(name), layer);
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

    HRESULT remove(BSTR name) override { return remove_map_member(view_of(name)) ? S_OK : S_FALSE; }

    HRESULT clear() override
    {
        clear_map();
        return S_OK;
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
