// Storing new rows in a layer, through the writing roles' cursors and row
// buffers.
#include "datasets/layer_dataset.h"
#include "writing/insert_cursor_object.h"
#include "writing/row_buffer_object.h"

namespace host {

HRESULT layer_insert(const layer_ref& ref, VARIANT_BOOL buffered, stelmar::insert_cursor** rows)
{
    if (rows == nullptr) return E_POINTER;
    *rows = nullptr;
    return make_insert_cursor(ref, buffered != VARIANT_FALSE, rows);
}

HRESULT layer_create_row_buffer(const layer_ref& ref, stelmar::row_buffer** buffer)
{
    if (buffer == nullptr) return E_POINTER;
    *buffer = nullptr;
    return make_row_buffer(ref, buffer);
}

} // namespace host
