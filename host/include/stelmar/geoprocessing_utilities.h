// The host's entry to data by text: layer and map-member names of the open
// map, catalog paths and image-service URLs.
#pragma once

#include "winc/unknown.h"

namespace stelmar {

// Created per call (class geoprocessing_utilities). Each lookup gives S_OK +
// a new reference when it finds something, else S_FALSE + null (or a failure
// HRESULT + null with the host's description in the thread's error object).
struct enum_ids;
struct dataset_name;

struct geoprocessing_utilities : IUnknown {
    WINC_IID("CC4A2E8C-0A4E-4215-8CB5-DDB005736121");
    // A layer of the open map by name: the object answers layer.
    virtual HRESULT find_layer(BSTR name, IUnknown** found) = 0;
    // A member of the open map that is not a layer (a standalone table).
    virtual HRESULT find_map_member(BSTR name, IUnknown** found) = 0;
    // A POSIX catalog path ('/' separators only):
    //   <dir>.gdb                      workspace (file geodatabase)
    //   <file>.gpkg, <file>.sqlite     workspace (GeoPackage / SQLite)
    //   other folder                   workspace (folder)
    //   <gdb>/<name>, <gpkg>/<name>    table, feature class or feature dataset
    //   <gdb>/<fds>/<name>             feature class inside a feature dataset
    //   a raster file                  raster dataset
    // Names match without regard to ASCII case. The object answers dataset and
    // the interfaces of its kind.
    virtual HRESULT open_from_path(BSTR path, IUnknown** found) = 0;
    // The stand-in host has no network: S_FALSE + null for every URL.
    virtual HRESULT open_image_service(BSTR url, IUnknown** found) = 0;
    // The ids selected in a layer or table view of the open map (an object
    // answering layer_selection): S_OK + an enumeration (possibly of no id)
    // when the user made a selection, S_FALSE + null when there is none.
    virtual HRESULT get_selected_ids(IUnknown* layer, enum_ids** ids) = 0;
    // Name objects (names.h) for a POSIX catalog path, made by parsing it
    // alone: the dataset, its container and the folder holding that need not
    // exist. The container is the first element, from the root, ending in
    // ".gdb", ".gpkg" or ".sqlite" (ASCII case ignored); without one it is
    // the folder the last element lies in (workspace_type::folder). Below a
    // ".gdb" may follow [name] or [feature dataset, name]; below a ".gpkg" or
    // ".sqlite" only [name]. The name text is the last element as given
    // (extension and case kept). S_OK + the name; a path of no such form
    // (empty, the root, a container alone, deeper elements): S_FALSE + null.
    // A new feature class: the name answers feature_class_name as well; type
    // dataset_type::feature_class.
    virtual HRESULT make_feature_class_name(BSTR path, dataset_name** name) = 0;
    // A new table: type dataset_type::table. Tables do not lie in feature
    // datasets: a path at that level gives S_FALSE + null.
    virtual HRESULT make_table_name(BSTR path, dataset_name** name) = 0;
    // Any dataset, e.g. a raster to be made; type dataset_type::any.
    virtual HRESULT make_dataset_name(BSTR path, dataset_name** name) = 0;
};

} // namespace stelmar
