// Names of datasets: what a workspace enumerates (and, later, what names a
// dataset that does not exist yet).
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct dataset_name : IUnknown {
    WINC_IID("602A2085-087A-4492-845B-AA8931F15332");
    // The name inside its container, as dataset::get_name gives it.
    virtual HRESULT get_name(BSTR* name) = 0;
    // The dataset_type code (dataset.h).
    virtual HRESULT get_type(LONG* type) = 0;
};

// S_OK + a new reference per name, then S_FALSE + null at the end.
struct enum_dataset_name : IUnknown {
    WINC_IID("614C2D5D-F312-4F90-AC6B-86F283032423");
    virtual HRESULT next(dataset_name** item) = 0;
    virtual HRESULT reset() = 0;
};

} // namespace stelmar
