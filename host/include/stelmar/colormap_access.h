// A raster's way back to the dataset it shows (and, with the raster work, its
// colour map and attribute table).
#pragma once

#include "winc/unknown.h"

namespace stelmar {

struct colormap_access : IUnknown {
    WINC_IID("7D1BB784-C6DD-4121-BCD1-00A0E3A1DC88");
    // S_OK + the object of the raster dataset behind the raster (it answers
    // raster_dataset), S_FALSE + null when there is none.
    virtual HRESULT get_raster_dataset(IUnknown** dataset) = 0;
};

} // namespace stelmar
