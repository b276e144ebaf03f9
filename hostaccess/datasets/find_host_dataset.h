// The lookups of open_host_dataset, the edition's: which names of the open
// map are tried and what of a found layer or member is the dataset.
#pragma once

#include "wide_string.h"

#include "stelmar/geoprocessing_utilities.h"
#include "winc/atl.h"

namespace tess {

// `name` is `path` as the host's text. Null when nothing is found.
CComPtr<IUnknown> find_host_dataset(stelmar::geoprocessing_utilities* utilities, BSTR name, const wide_string& path);

} // namespace tess
