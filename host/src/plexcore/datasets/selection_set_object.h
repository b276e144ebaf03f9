// Selection sets: row ids of one table, searched like the table itself.
#pragma once

#include "datasets/layer_dataset.h"

#include "stelmar/query.h"

namespace host {

// A new, empty set over the rows of `ref`.
HRESULT make_selection_set(const layer_ref& ref, stelmar::selection_set** out);

} // namespace host
