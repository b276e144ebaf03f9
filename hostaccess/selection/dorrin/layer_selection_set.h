// The rows a Dorrin feature layer limits a selection to.
#pragma once

#include "stelmar/dorrin_layers.h"
#include "stelmar/query.h"
#include "winc/atl.h"

namespace tess {

// The user's selection in the layer when it has rows; otherwise the
// selection the layer is defined with (when it has rows) and the layer's
// definition query. Each stays null when there is none.
void layer_selection_set(stelmar::dorrin_feature_layer* layer, CComPtr<stelmar::selection_set>& selection,
                         CComBSTR& definition_query);

} // namespace tess
