// The bands of a raster dataset or of a raster.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct colormap;

// Statistics of a band as stored with its dataset.
struct band_statistics : IUnknown {
    WINC_IID("2C4E6A8B-0D1F-4A3C-9E5B-7F1A3C5E7B21");
    // VARIANT_FALSE until statistics have been computed.
    virtual HRESULT get_valid(VARIANT_BOOL* valid) = 0;
    virtual HRESULT get_maximum(double* value) = 0;
    virtual HRESULT get_minimum(double* value) = 0;
    virtual HRESULT get_mean(double* value) = 0;
    // E_FAIL when the statistics were computed without a median.
    virtual HRESULT get_median(double* value) = 0;
    virtual HRESULT get_standard_deviation(double* value) = 0;
    // E_FAIL when the statistics name no skip factor.
    virtual HRESULT get_skip_factor_x(LONG* factor) = 0;
    virtual HRESULT get_skip_factor_y(LONG* factor) = 0;
};

// Band representations: 0 thematic, 1 athematic, 2 either.
namespace band_representation {
inline constexpr LONG thematic = 0, athematic = 1, either = 2;
}

// A band answers raster_band and raster_props (size, pixel type, cell size,
// NoData; its extent and spatial reference are the dataset's).
struct raster_band : IUnknown {
    WINC_IID("E7A2B6C1-3D4F-4E5A-8B9C-0D1E2F3A4B51");
    // "Band_<n>" unless the band carries a description of its own.
    virtual HRESULT get_name(BSTR* name) = 0;
    // Counted from 1 within its dataset.
    virtual HRESULT get_band_number(LONG* number) = 0;
    // Thematic with a colour table or an attribute table, else athematic.
    virtual HRESULT get_representation(LONG* code) = 0;
    virtual HRESULT get_has_colormap(VARIANT_BOOL* has) = 0;
    virtual HRESULT get_has_statistics(VARIANT_BOOL* has) = 0;
    // S_OK + the band's statistics (valid or not).
    virtual HRESULT get_statistics(band_statistics** statistics) = 0;
    // S_OK + the colour table as a colour map, S_FALSE + null without one.
    virtual HRESULT get_colormap(colormap** colors) = 0;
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
