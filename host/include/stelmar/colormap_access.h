// A raster's colour map, its attribute table and its way back to the dataset
// it shows.
#pragma once

#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

struct table;

// Colour words: red in bits 0-7, green 8-15, blue 16-23; bits 24-31 ignored.
// Class colormap.
struct colormap : IUnknown {
    WINC_IID("9D2B4F6A-8C1E-4A3B-B5D7-3E5F7A9B1C71");
    // S_OK + VT_ARRAY|VT_I4, one word per value from 0.
    virtual HRESULT get_colors(VARIANT* colors) = 0;
    // VT_ARRAY|VT_I4 only; E_INVALIDARG otherwise.
    virtual HRESULT put_colors(VARIANT colors) = 0;
};

struct colormap_access : IUnknown {
    WINC_IID("7D1BB784-C6DD-4121-BCD1-00A0E3A1DC88");
    // S_OK + the object of the raster dataset behind the raster (it answers
    // raster_dataset), S_FALSE + null when there is none.
    virtual HRESULT get_raster_dataset(IUnknown** dataset) = 0;
    // S_OK + the raster's colour map (the one put, else its first band's),
    // S_FALSE + null when it has none.
    virtual HRESULT get_colormap(colormap** colors) = 0;
    // Kept with the raster; the dataset gets it through
    // raster_dataset_colormap.
    virtual HRESULT put_colormap(colormap* colors) = 0;
    // S_OK + the attribute table of the first band (a read-only table of
    // OID, then the table's columns), S_FALSE + null when it has none.
    virtual HRESULT get_attribute_table(table** attributes) = 0;
};

} // namespace stelmar
