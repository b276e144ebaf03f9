// Why create_table cannot make a dataset at a path, in the library's words,
// for the failures the host gives no reason for.
#pragma once

#include "wide_string.h"

namespace tess {

// A path that is empty or ends in a separator names no dataset: nothing is
// made for it, not even its container.
bool ends_without_name(const wide_string& path);

// "'<path>' names no dataset: its last element is empty" for a path that ends
// in a separator; "'<path>' names no table or feature class container" for one
// whose parent is no geodatabase, GeoPackage, SQLite file or feature dataset;
// else "cannot reach the workspace of '<path>'".
wide_string unwritable_target_reason(const wide_string& path);

// "'<path>' lies in a feature dataset, which holds feature classes, not tables".
wide_string table_in_feature_dataset_reason(const wide_string& path);

} // namespace tess
