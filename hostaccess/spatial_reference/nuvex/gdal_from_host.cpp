#include "spatial_reference/gdal_from_host.h"

#include "stelmar/class_ids.h"
#include "winc/atl.h"

namespace tess {

// When the host can make its GDAL probe object, it offers GDAL on the default
// search path itself.
HMODULE load_gdal_from_host()
{
    CComPtr<IUnknown> probe;
    if (FAILED(probe.CoCreateInstance(stelmar::clsid::gdal_probe))) return nullptr;
    return load_first_of(wide_string(), LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

} // namespace tess
