// Workspaces: file geodatabases, GeoPackage/SQLite files and plain folders.
#pragma once

#include "datasets/store_handle.h"

#include "winc/unknown.h"

#include <memory>
#include <string>

namespace host {

// `catalog_path` is the path as opened (what get_path_name gives back).
HRESULT open_workspace(std::shared_ptr<store_handle> store, std::string catalog_path, REFIID riid, void** out);

// The store behind any interface of one of Plexcore's workspaces; null for
// every other object.
std::shared_ptr<store_handle> store_of_workspace(IUnknown* object);

} // namespace host
