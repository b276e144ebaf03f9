// A group of feature classes inside a geodatabase, sharing a spatial reference.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct enum_dataset;
struct feature_class;
struct fields;
struct uid;

struct feature_dataset : IUnknown {
    WINC_IID("B7220A22-999D-4864-B4DD-1FA02C804276");
    // S_OK + an enumeration of its feature classes (their dataset interfaces),
    // by name without regard to ASCII case.
    virtual HRESULT get_subsets(enum_dataset** subsets) = 0;
};

// Making feature classes inside a feature dataset; answered by the feature
// datasets of file geodatabases.
struct feature_class_container : IUnknown {
    WINC_IID("7D16CFCB-CD47-416C-80AE-38F1E89BF93F");
    // As feature_workspace::create_feature_class (feature_workspace.h), the
    // new feature class a member of this feature dataset. Names are unique in
    // the whole geodatabase.
    virtual HRESULT create_feature_class(BSTR name, fields* fields, uid* class_id, uid* extension_class_id,
                                         LONG feature_type, BSTR shape_field_name, BSTR keyword,
                                         feature_class** made) = 0;
};

} // namespace stelmar
