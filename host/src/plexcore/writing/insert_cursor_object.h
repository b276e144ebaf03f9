// Insert cursors over one layer (see stelmar/insert_cursor.h).
#pragma once

#include "datasets/layer_dataset.h"

#include "stelmar/insert_cursor.h"

namespace host {

// Opens the store for update first; throws (the caller guards) when it
// cannot be written or the layer is gone.
HRESULT make_insert_cursor(const layer_ref& ref, bool buffered, stelmar::insert_cursor** out);

} // namespace host
