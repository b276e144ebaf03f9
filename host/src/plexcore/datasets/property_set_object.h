// Property sets made by Plexcore's datasets (their properties and metadata).
#pragma once

#include "stelmar/property_set.h"

#include "winc/atl.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

using property_list = std::vector<std::pair<std::u16string, CComVariant>>;

// A new property set holding `properties` in their order (later duplicates
// of a name replace the earlier value). S_OK, E_POINTER, E_OUTOFMEMORY.
HRESULT make_property_set(property_list properties, stelmar::property_set** out);

} // namespace host
