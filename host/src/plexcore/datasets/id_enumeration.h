// Enumerations of row ids (selection sets, a layer's selection).
#pragma once

#include "stelmar/query.h"

#include <vector>

namespace host {

// S_OK + each id in turn, then S_FALSE (the id argument left as it was).
HRESULT make_id_enumeration(std::vector<LONG> ids, stelmar::enum_ids** out);

} // namespace host
