// A raster dataset made of many rasters listed in a catalog feature class.
#pragma once

#include "winc/unknown.h"

namespace stelmar {

struct feature_class;
struct mosaic_rule;

// Also answers dataset (type 29), geodataset and raster_dataset.
struct mosaic_dataset : IUnknown {
    WINC_IID("C823859D-EA97-4DF1-AA4B-95BF7881E337");
    // S_OK + the catalog (one footprint row per raster; a field of type
    // Raster names the item), S_FALSE + null when it cannot be opened.
    virtual HRESULT get_catalog(feature_class** catalog) = 0;
    // S_OK + the rule the mosaic dataset reads by (the one of its function).
    virtual HRESULT get_mosaic_rule(mosaic_rule** rule) = 0;
};

} // namespace stelmar
