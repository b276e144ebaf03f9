// Names of datasets: what a workspace enumerates, and what names a dataset
// that does not exist yet (geoprocessing_utilities::make_*_name).
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct dataset_name : IUnknown {
    WINC_IID("602A2085-087A-4492-845B-AA8931F15332");
    // The name inside its container, as dataset::get_name gives it.
    virtual HRESULT get_name(BSTR* name) = 0;
    // The dataset_type code (dataset.h).
    virtual HRESULT get_type(LONG* type) = 0;
};

// S_OK + a new reference per name, then S_FALSE + null at the end.
struct enum_dataset_name : IUnknown {
    WINC_IID("614C2D5D-F312-4F90-AC6B-86F283032423");
    virtual HRESULT next(dataset_name** item) = 0;
    virtual HRESULT reset() = 0;
};

// Name objects made from a catalog path (geoprocessing_utilities::
// make_feature_class_name, make_table_name, make_dataset_name) only parse the
// path: they exist whether or not the dataset does. They answer
//   dataset name        dataset_name, dataset_workspace_name, openable_name,
//                       and feature_class_name when made for a feature class
//   workspace name      workspace_name, openable_name
//   feature-dataset name (of feature_class_name)
//                       dataset_name, dataset_workspace_name, openable_name

// Opens what the name names.
struct openable_name : IUnknown {
    WINC_IID("EE45D0A2-A2B2-4324-9891-F7CAE48DB3F2");
    // S_OK + the object geoprocessing_utilities::open_from_path gives for the
    // name's path: a workspace for a workspace name, a feature dataset for a
    // feature-dataset name, the dataset for a dataset name. A name whose
    // dataset does not exist (yet): a failure HRESULT with a description,
    // null.
    virtual HRESULT open(IUnknown** object) = 0;
};

struct workspace_name : IUnknown {
    WINC_IID("419169DC-E8F1-4951-B98F-E669E3C6B3B6");
    // The store's catalog path: a ".gdb" folder, a GeoPackage/SQLite file or
    // a plain folder.
    virtual HRESULT get_path_name(BSTR* path) = 0;
    // workspace_type (workspace.h): folder for a plain folder, geodatabase
    // for ".gdb", ".gpkg" and ".sqlite" stores.
    virtual HRESULT get_workspace_type(LONG* type) = 0;
};

// The workspace a dataset name lies in.
struct dataset_workspace_name : IUnknown {
    WINC_IID("17F275EF-E357-4278-987C-28BBCCB8FC61");
    // S_OK + a new workspace name.
    virtual HRESULT get_workspace_name(workspace_name** name) = 0;
};

struct feature_class_name : IUnknown {
    WINC_IID("53C72E9B-FAA1-458E-AFA2-2E9C21606280");
    // S_OK + the name of the feature dataset for <gdb>/<fds>/<name> (its type
    // dataset_type::feature_dataset), S_FALSE + null at the top level.
    virtual HRESULT get_feature_dataset_name(dataset_name** name) = 0;
};

} // namespace stelmar
