// Making and opening stores: the file geodatabase factory and the
// GeoPackage/SQLite factory (classes file_gdb_workspace_factory and
// sqlite_workspace_factory) answer this one interface.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct property_set;
struct workspace;
struct workspace_name;

struct workspace_factory : IUnknown {
    WINC_IID("1935FF22-F6F9-4754-B606-374B72A8FD41");
    // Makes a new, empty store in the existing folder `parent` (a POSIX path)
    // and gives S_OK + the name of the new workspace (`made` may be null).
    //   file geodatabase factory: <parent>/<name>.gdb; `name` comes without
    //     ".gdb" (a name that already ends in ".gdb", in any case, is kept as
    //     it is); `properties` is not used.
    //   SQLite factory: <parent>/<name>; `name` keeps its extension. With
    //     "IS_GEOPACKAGE_1.2" set to true (VT_BOOL) the file is a GeoPackage
    //     of version 1.2, whatever the extension (".gpkg", ".sqlite"); without
    //     it a ".gpkg" name gives a GeoPackage of the driver's own version and
    //     any other name a plain SQLite database.
    // `window` is not used (0). A missing or read-only parent, an existing
    // file or folder of that name, an empty name or one with a '/': a failure
    // HRESULT with the reason in the thread's error object, nothing made.
    virtual HRESULT create(BSTR parent, BSTR name, property_set* properties, HWND window,
                           workspace_name** made) = 0;
    // S_OK + the workspace of an existing store of the factory's kind (a
    // ".gdb" folder; a GeoPackage or SQLite file). The object is the one
    // geoprocessing_utilities::open_from_path gives for the path. A path that
    // is not such a store: a failure HRESULT with a description, null.
    virtual HRESULT open_from_file(BSTR path, HWND window, workspace** opened) = 0;
};

} // namespace stelmar
