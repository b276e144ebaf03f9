// The one way rows are searched: a table's search and a selection set's.
#pragma once

#include "datasets/layer_dataset.h"
#include "datasets/query_spec.h"

#include "stelmar/query.h"

#include <vector>

namespace host {

// A cursor over the rows of `ref` that match `query`; with `ids` (sorted,
// unique) only those rows, in id order. Throws std::runtime_error for a
// deleted layer or a where clause the driver rejects.
HRESULT search_layer_rows(const layer_ref& ref, const query_spec& query, const std::vector<LONG>* ids,
                          bool recycling, stelmar::cursor** rows);

} // namespace host
