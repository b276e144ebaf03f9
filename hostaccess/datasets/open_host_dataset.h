// Turning the text R names a dataset by into a host object: the name of a
// layer or member of the host's open map (inside the host only), a catalog
// path, or an image-service URL.
#pragma once

#include "wide_string.h"

#include "winc/atl.h"

#include <string_view>

namespace tess {

// The object found, or null. Each call creates the host's geoprocessing
// utilities afresh. Inside the host, a layer of that name that is invalid, or
// of a kind that holds no data this library reads, hides any dataset of the
// same path. Writes no error text; a failing host lookup may leave its own.
// Throws CAtlException(E_OUTOFMEMORY) when the path cannot be copied.
CComPtr<IUnknown> open_host_dataset(const wide_string& path);

// More than 20 code units, beginning "https://" and ending "/ImageServer",
// both compared code unit by code unit (letter case counts).
bool is_image_service_url(std::u16string_view path) noexcept;

} // namespace tess
