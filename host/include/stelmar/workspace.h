// A container of datasets: a file geodatabase, a GeoPackage or SQLite file,
// or a plain folder (of raster files and geodatabases).
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct enum_dataset_name;

// Kinds of workspace, as workspace::get_workspace_type gives them.
namespace workspace_type {
inline constexpr LONG folder = 0; // a folder of files
inline constexpr LONG geodatabase = 1; // file geodatabase, GeoPackage/SQLite
} // namespace workspace_type

struct workspace : IUnknown {
    WINC_IID("08F53E4B-8A54-41AC-84F7-2E885EF57FB5");
    // S_OK + an enumeration of the names of the datasets directly inside, of
    // type `type` (dataset_type::any for all). Order: by kind in type-code
    // order (a folder's geodatabases and GeoPackage/SQLite files, feature
    // datasets, feature classes, tables, raster files), within a kind by name
    // without regard to ASCII case. Members of feature datasets are listed by
    // their feature dataset, not here. A failure HRESULT and null when the
    // store cannot be read.
    virtual HRESULT get_dataset_names(LONG type, enum_dataset_name** names) = 0;
    // The catalog path the workspace was opened with.
    virtual HRESULT get_path_name(BSTR* path) = 0;
    virtual HRESULT get_workspace_type(LONG* type) = 0;
};

} // namespace stelmar
