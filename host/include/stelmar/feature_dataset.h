// A group of feature classes inside a geodatabase, sharing a spatial reference.
#pragma once

#include "winc/unknown.h"

namespace stelmar {

struct enum_dataset;

struct feature_dataset : IUnknown {
    WINC_IID("B7220A22-999D-4864-B4DD-1FA02C804276");
    // S_OK + an enumeration of its feature classes (their dataset interfaces),
    // by name without regard to ASCII case.
    virtual HRESULT get_subsets(enum_dataset** subsets) = 0;
};

} // namespace stelmar
