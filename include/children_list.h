// The children of a workspace or feature dataset, one entry per child in the
// host's order.
#pragma once

#include "wide_string.h"

#include <string>
#include <vector>

namespace tess {

struct children_list {
    std::vector<wide_string> names;
    // The dataset type name of each child ("FeatureClass", "Table", ...).
    std::vector<std::string> type_names;
};

} // namespace tess
