// The geoprocessing utilities: a dataset by the text a user gives.
#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/text_out.h"
#include "open_map/map_members.h"

#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"

namespace host {
namespace {

class geoprocessing_utilities_object final
    : public com_object<geoprocessing_utilities_object, stelmar::geoprocessing_utilities> {
public:
    HRESULT find_layer(BSTR name, IUnknown** found) override { return find_member(name, true, found); }
    HRESULT find_map_member(BSTR name, IUnknown** found) override { return find_member(name, false, found); }

    HRESULT open_from_path(BSTR path, IUnknown** found) override
    {
        return open_catalog_path(view_of(path), found);
    }

    // No network in the stand-in host.
    HRESULT open_image_service(BSTR, IUnknown** found) override
    {
        if (found == nullptr) return E_POINTER;
        *found = nullptr;
        return S_FALSE;
    }

    HRESULT get_selected_ids(IUnknown*, stelmar::enum_ids** ids) override
    {
        if (ids == nullptr) return E_POINTER;
        *ids = nullptr;
        return S_FALSE;
    }

private:
    static HRESULT find_member(BSTR name, bool layers, IUnknown** found)
    {
        if (found == nullptr) return E_POINTER;
        *found = nullptr;
        CComPtr<IUnknown> member = host::find_map_member(view_of(name));
        if (!member || bool(CComQIPtr<stelmar::layer>(member)) != layers) return S_FALSE;
        *found = member.Detach();
        return S_OK;
    }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_geoprocessing_utilities(REFIID riid, void** object)
{
    return host::geoprocessing_utilities_object::create_instance(riid, object);
}

} // namespace plexcore
