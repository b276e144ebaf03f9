// The bands of a raster dataset or of a raster.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

// A band answers raster_band and raster_props (size, pixel type, cell size,
// NoData; its extent and spatial reference are the dataset's).
struct raster_band : IUnknown {
    WINC_IID("E7A2B6C1-3D4F-4E5A-8B9C-0D1E2F3A4B51");
    // "Band_<n>" unless the band carries a description of its own.
    virtual HRESULT get_name(BSTR* name) = 0;
    // Counted from 1 within its dataset.
    virtual HRESULT get_band_number(LONG* number) = 0;
};

struct raster_band_collection : IUnknown {
    WINC_IID("4A8C2E6F-1B3D-4C5E-9F7A-2B4D6E8F0A61");
    virtual HRESULT get_count(LONG* count) = 0;
    // S_OK + the band at `index` (from 0); E_INVALIDARG + null outside.
    virtual HRESULT get_item(LONG index, raster_band** band) = 0;
    // Rasters only: the band (of any raster dataset of this host) joins the
    // raster as its last plane. Datasets refuse with E_NOTIMPL.
    virtual HRESULT append(raster_band* band) = 0;
};

} // namespace stelmar
