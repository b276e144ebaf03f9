// The dataset interface of a Dorrin layer: a face of its own object whose
// answers are the layer data's, while every other interface, identity
// included, is the layer's. So a caller holding the dataset still reaches
// the layer's selection and definition.
#pragma once

#include "winc/unknown.h"

namespace host {

// `layer`'s dataset face over `data` (null: a broken layer, whose dataset
// calls fail).
HRESULT make_layer_dataset_face(IUnknown* layer, IUnknown* data, void** out);

} // namespace host
