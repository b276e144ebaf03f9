// Gridded data: raster files in folders and rasters inside file
// geodatabases, their bands and what a dataset can build for itself.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct colormap;
struct point;
struct raster;

// A raster dataset also answers dataset (type 12), geodataset,
// raster_band_collection (its bands), raster_dataset_colormap,
// raster_statistics, raster_pyramids and raster_blocks.
struct raster_dataset : IUnknown {
    WINC_IID("778C34F0-FF4C-4511-9CCB-653C40D3C970");
    // S_OK + a new raster over the dataset with no bands: its size, extent
    // and spatial reference are the dataset's, its pixel type and NoData
    // those of the first band appended (raster.h).
    virtual HRESULT create_raster(raster** made) = 0;
    // The format name (host/README lists them); a null text without one.
    virtual HRESULT get_format(BSTR* format) = 0;
    // S_FALSE + null when the dataset names no sensor.
    virtual HRESULT get_sensor_type(BSTR* sensor) = 0;
    // "None" for uncompressed cells.
    virtual HRESULT get_compression_type(BSTR* compression) = 0;
};

// How the cells are stored: the block size of band 1.
struct raster_blocks : IUnknown {
    WINC_IID("9A4C6E8F-1B3D-4F5A-8C7E-2D4F6A8B0C41");
    virtual HRESULT get_block_width(LONG* columns) = 0;
    virtual HRESULT get_block_height(LONG* rows) = 0;
};

// The colour table of band 1 as stored with the dataset.
struct raster_dataset_colormap : IUnknown {
    WINC_IID("0C3F4C0B-2A8D-4E2A-9F0B-6C1C7E2B5A11");
    virtual HRESULT put_colormap(colormap* colors) = 0;
};

struct raster_statistics : IUnknown {
    WINC_IID("5E0A9C4E-8B7D-4F43-8E6B-0E2A4D7C9F21");
    // Statistics of every band, stored with the dataset. skip_factor 0 and 1
    // both read every cell; larger values read every n-th column and row.
    // The median and the skip factors are kept as the band's metadata
    // (STATISTICS_MEDIAN, STATISTICS_SKIPFACTORX/Y).
    virtual HRESULT compute_statistics(LONG skip_factor) = 0;
};

struct raster_pyramids : IUnknown {
    WINC_IID("B3E5F1A2-6C4D-4B8E-9A7F-1D2C3B4A5E31");
    // VARIANT_TRUE when the dataset has overviews.
    virtual HRESULT get_present(VARIANT_BOOL* present) = 0;
    // The number of overview levels.
    virtual HRESULT get_levels(LONG* levels) = 0;
    // The smallest overview's size (x = columns, y = rows); S_FALSE + null
    // without overviews.
    virtual HRESULT get_minimum_size(point** size) = 0;
    // The resampling code (raster.h) the overviews were built with.
    virtual HRESULT get_resampling(LONG* code) = 0;
    // Overviews halving the size level by level, down to one no larger than
    // 256 cells a side (one level at least). `levels` 0 or below: all of
    // them; `resampling` a resampling code (raster.h), 0 nearest.
    virtual HRESULT build_pyramids(LONG levels, LONG resampling) = 0;
};

} // namespace stelmar
