// Name objects of datasets that may not exist yet, made from a catalog path.
#pragma once

#include "stelmar/names.h"

#include <string>
#include <string_view>

namespace host {

enum class catalog_name_kind { feature_class, table, any };

// geoprocessing_utilities::make_feature_class_name / make_table_name /
// make_dataset_name.
HRESULT make_catalog_name(std::u16string_view path, catalog_name_kind kind, stelmar::dataset_name** name);

// The name of the workspace at `path` (UTF-8, as it will be opened).
HRESULT make_workspace_name(std::string path, stelmar::workspace_name** name);

} // namespace host
