// The first attempt of load_gdal, the edition's: GDAL as the host offers it
// on the default search path.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

namespace tess {

// Null when the host offers none; load_gdal then looks in the bin folder.
HMODULE load_gdal_from_host();

// The first of the GDAL file names that loads from `folder` (empty: the
// default search path) with the loader flags given.
HMODULE load_first_of(const wide_string& folder, DWORD flags);

} // namespace tess
