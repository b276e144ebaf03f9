// What both hosts' geoprocessing utilities answer alike: datasets by catalog
// path, name objects of paths, no image services, and the open map's
// lookups by name. Each edition's class (nuvex/, dorrin/) adds its own.
#pragma once

#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "open_map/map_members.h"
#include "writing/catalog_names.h"

#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"

namespace host {

template <class Derived, class... Roles>
class geoprocessing_utilities_base : public com_object<Derived, stelmar::geoprocessing_utilities, Roles...> {
public:
    // A layer answers layer; every other member is found as a map member.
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
        if (!member || bool(CComQIPtr<stelmar::layer>(member)) != layers) return S_FALSE;
        *found = member.Detach();
        return S_OK;
    }
};

} // namespace host
