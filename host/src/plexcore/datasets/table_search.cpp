// Searching a layer's rows.
#include "datasets/layer_dataset.h"

namespace host {

HRESULT layer_search(const layer_ref&, stelmar::query_filter*, VARIANT_BOOL, stelmar::cursor** rows)
{
    if (rows == nullptr) return E_POINTER;
    *rows = nullptr;
    return E_NOTIMPL;
}

HRESULT layer_select(const layer_ref&, stelmar::query_filter*, LONG, LONG, IUnknown*,
                     stelmar::selection_set** selection)
{
    if (selection == nullptr) return E_POINTER;
    *selection = nullptr;
    return E_NOTIMPL;
}

} // namespace host
