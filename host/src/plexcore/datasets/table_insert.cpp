// Storing new rows in a layer.
#include "datasets/layer_dataset.h"

namespace host {

HRESULT layer_insert(const layer_ref&, VARIANT_BOOL, stelmar::insert_cursor** rows)
{
    if (rows == nullptr) return E_POINTER;
    *rows = nullptr;
    return E_NOTIMPL;
}

HRESULT layer_create_row_buffer(const layer_ref&, stelmar::row_buffer** buffer)
{
    if (buffer == nullptr) return E_POINTER;
    *buffer = nullptr;
    return E_NOTIMPL;
}

} // namespace host
