// The host's enumerations of datasets and dataset names: S_OK and an item
// while there are items, then S_FALSE and null.
#pragma once

#include "stelmar/dataset.h"
#include "stelmar/names.h"

#include "winc/atl.h"

#include <string>
#include <vector>

namespace host {

struct named_type {
    std::string name; // UTF-8, as the store names it
    LONG type;
};

HRESULT make_dataset_enumeration(std::vector<CComPtr<stelmar::dataset>> items, stelmar::enum_dataset** out);
HRESULT make_name_enumeration(const std::vector<named_type>& items, stelmar::enum_dataset_name** out);

} // namespace host
