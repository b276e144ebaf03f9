// A table whose rows carry one geometry each, all of one geometry type.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct feature_dataset;

// A feature class also answers table, dataset and geodataset.
struct feature_class : IUnknown {
    WINC_IID("58F96ECF-7FA1-4F2D-AD35-72A0900BEB5D");
    // A geometry_type code (fields.h): 1 point, 2 multipoint, 3 polyline,
    // 4 polygon, 9 multipatch, 7 any (mixed or unknown).
    virtual HRESULT get_shape_type(LONG* type) = 0;
    // The name of the geometry field, as the fields collection lists it.
    virtual HRESULT get_shape_field_name(BSTR* name) = 0;
    // S_OK + the feature dataset it belongs to, S_FALSE + null at top level.
    virtual HRESULT get_feature_dataset(feature_dataset** owner) = 0;
};

} // namespace stelmar
