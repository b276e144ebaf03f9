// A file geodatabase's own catalog (the GDB_Items system table): what
// OpenFileGDB reads into plain OGR types, and the entries of feature datasets.
#pragma once

#include "winc/types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class store_handle;

// The catalog's field types of `layer` by field name; empty for other stores
// or when the catalog has no definition. The catalog is the geodatabase's
// own record, so every reader of the format sees the same types.
std::map<std::string, LONG> catalog_field_types(const store_handle& store, std::string_view layer);

// The catalog's datasets: feature datasets and the feature classes and
// tables, each with the feature dataset holding it ("" at the top level).
// The catalog is read afresh on each call, so it follows deletes and new
// layers made through the same handle.
struct catalog_entry {
    std::string name;
    std::string feature_dataset; // of a feature class or table
    bool is_feature_dataset = false;
};
std::vector<catalog_entry> catalog_entries(const store_handle& store);

// Removes the catalog entry of an (already emptied) feature dataset and its
// relationships. Throws std::runtime_error when the catalog cannot be edited.
void remove_feature_dataset_entry(const store_handle& store, std::string_view name);

} // namespace host
