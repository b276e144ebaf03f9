// A file geodatabase's own catalog (the GDB_Items system table): what
// OpenFileGDB reads into plain OGR types, and the entries of feature datasets.
#pragma once

#include "winc/types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class GDALDataset;

namespace host {

class store_handle;

// The catalog's field types of `layer` by field name; empty for other stores
// or when the catalog has no definition. The catalog is the geodatabase's
// own record, so every reader of the format sees the same types.
std::map<std::string, LONG> catalog_field_types(const store_handle& store, std::string_view layer);

// The catalog's datasets: feature datasets and the feature classes and
// tables, each with the feature dataset holding it ("" at the top level).
// The catalog follows deletes and new layers made through the same handle
// (store_handle::catalog).
struct catalog_entry {
    std::string name;
    std::string feature_dataset; // of a feature class or table
    bool is_feature_dataset = false;
    std::string definition; // the item's definition XML
};
std::vector<catalog_entry> catalog_entries(const store_handle& store);

// What store_handle::catalog caches: the catalog rows as read from `store`.
struct catalog_snapshot {
    std::vector<catalog_entry> entries;
};
catalog_snapshot read_catalog(GDALDataset& store);

// The WKT of the spatial reference the catalog records for a feature
// dataset; empty when it records none (or unknown).
std::string feature_dataset_wkt(const store_handle& store, std::string_view name);

// Removes the catalog entry of an (already emptied) feature dataset and its
// relationships. Throws std::runtime_error when the catalog cannot be edited.
void remove_feature_dataset_entry(store_handle& store, std::string_view name);

// Removes the catalog rows named `name` (any type) and their relationships
// from `store`, a dataset opened for update (see store_handle::edit_store).
// Throws std::runtime_error when the catalog cannot be edited.
void remove_catalog_rows(GDALDataset& store, std::string_view name);

} // namespace host
