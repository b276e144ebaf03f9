// The geoprocessing utilities: a dataset by the text a user gives.
#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/id_enumeration.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "open_map/layer_objects.h"
#include "open_map/map_members.h"
#include "writing/catalog_names.h"

#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"
#include "stelmar/query.h"

namespace host {
namespace {

// The COM object create_geoprocessing_utilities hands out. It answers map lookups by name, catalog
// paths and name objects, plus a layer's selected ids.
class geoprocessing_utilities_object final
    : public com_object<geoprocessing_utilities_object, stelmar::geoprocessing_utilities> {
public:
    // find_layer returns only members that answer stelmar::layer; find_map_member returns only
    // those that do not (see find_member).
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

    // Only Plexcore's own layers carry a selection; any other object that
    // answers the marker has none to give.
    HRESULT get_selected_ids(IUnknown* layer, stelmar::enum_ids** ids) override
    {
        if (ids == nullptr) return E_POINTER;
        *ids = nullptr;
        // The marker interface is checked first, so an object that does not answer it fails with
        // E_INVALIDARG and *ids stays null.
        if (!CComQIPtr<stelmar::layer_selection>(layer))
            return report_failure(E_INVALIDARG, u"only layers of the open map have selected ids");
        return guarded([&] {
            const selectable_layer* selectable = selectable_layer_of(layer);
            // An object that answers the marker but is not one of Plexcore's layers, or a layer
            // with no selection, gives S_FALSE and a null enumeration.
            auto selection = selectable ? selectable->selection() : std::nullopt;
            if (!selection) return S_FALSE;
            // The selection's ids move into the enumeration; the caller receives the only
            // reference to it.
            return make_id_enumeration(std::move(*selection), ids);
        });
    }

    HRESULT make_feature_class_name(BSTR path, stelmar::dataset_name** name) override
    {
        return make_catalog_name(view_of(path), catalog_name_kind::feature_class, name);
    }
    HRESULT make_table_name(BSTR path, stelmar::dataset_name** name) override
    {
        return make_catalog_name(view_of(path), catalog_name_kind::table, name);
    }
    HRESULT make_dataset_name(BSTR path, stelmar::dataset_name** name) override
    {
        return make_catalog_name(view_of(path), catalog_name_kind::any, name);
    }

private:
    static HRESULT find_member(BSTR name, bool layers, IUnknown** found)
    {
        if (found == nullptr) return E_POINTER;
        *found = nullptr;
        CComPtr<IUnknown> member = host::find_map_member(view_of(name));
        // A missing member, or one whose layer-ness does not match the request, is S_FALSE with
        // *found null. This is a normal "not found", not a failure.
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
