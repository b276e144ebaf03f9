// Feature datasets of a file geodatabase.
#pragma once

#include "datasets/store_handle.h"

#include "winc/unknown.h"

#include <memory>
#include <string>

namespace host {

// A new feature dataset object for `name` (as the store names it).
HRESULT open_feature_dataset(std::shared_ptr<store_handle> store, const std::string& name, REFIID riid,
                             void** out);

} // namespace host
