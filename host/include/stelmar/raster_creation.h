// Making raster datasets: folders make raster files, file geodatabases
// rasters inside them.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct geometry_def;
struct point;
struct raster_dataset;
struct spatial_reference;

// Class storage_definition: how a new raster is laid out.
struct storage_definition : IUnknown {
    WINC_IID("0B2D4F6A-8C0E-4D1F-B3A5-6E8A0C2D4FE1");
    // Lower-left corner of the raster.
    virtual HRESULT put_origin(point* origin) = 0;
    virtual HRESULT put_cell_size(point* size) = 0;
    // 0 = GDAL's default compression quality (75).
    virtual HRESULT put_compression_quality(LONG quality) = 0;
    // 128 each until put.
    virtual HRESULT get_tile_width(LONG* width) = 0;
    virtual HRESULT put_tile_width(LONG width) = 0;
    virtual HRESULT get_tile_height(LONG* height) = 0;
    virtual HRESULT put_tile_height(LONG height) = 0;
};

struct storage_definition_options : IUnknown {
    WINC_IID("2D4F6A8C-0E1B-4F3A-95B7-7F9B1D3E5A02");
    // "KEY=VALUE" words separated by blanks, passed as creation options
    // (PACKETSIZE is kept only as metadata).
    virtual HRESULT put_creation_text(BSTR text) = 0;
    // 0 = pyramids are not built at creation.
    virtual HRESULT put_pyramid_levels(LONG levels) = 0;
};

// Class raster_definition: rasters inside geodatabases.
struct raster_definition : IUnknown {
    WINC_IID("4F6A8C0E-2B3D-4A5B-A7C9-8A0C2E4F6B12");
    virtual HRESULT put_spatial_reference(spatial_reference* reference) = 0;
    // VARIANT_TRUE: the raster is managed by the geodatabase (the only kind
    // this host stores).
    virtual HRESULT put_is_managed(VARIANT_BOOL managed) = 0;
};

// Folders.
struct file_raster_workspace : IUnknown {
    WINC_IID("6A8C0E2B-4D5F-4B7A-B9D1-9B1D3F5A7C22");
    virtual HRESULT create_raster_dataset(BSTR name, BSTR format, point* origin, LONG columns, LONG rows,
                                          double cell_x, double cell_y, LONG bands, LONG pixel_type,
                                          spatial_reference* reference, VARIANT_BOOL permanent,
                                          raster_dataset** made) = 0;
};

struct file_raster_workspace2 : IUnknown {
    WINC_IID("8C0E2B4D-6F7A-4D9B-A1E3-AC2E4A6B8D32");
    virtual HRESULT create_raster_dataset(BSTR name, BSTR format, point* origin, LONG columns, LONG rows,
                                          double cell_x, double cell_y, LONG bands, LONG pixel_type,
                                          spatial_reference* reference, VARIANT_BOOL permanent,
                                          storage_definition* storage, BSTR options, raster_dataset** made) = 0;
};

// File geodatabases. The new raster has no size yet: it is stored once a
// raster over it has been given height, width and extent.
struct gdb_raster_workspace : IUnknown {
    WINC_IID("0E2B4D6F-8A9C-4FBD-B3F5-BD3F5B7C9E42");
    virtual HRESULT create_raster_dataset(BSTR name, LONG bands, LONG pixel_type, storage_definition* storage,
                                          BSTR keyword, raster_definition* definition, geometry_def* footprint,
                                          raster_dataset** made) = 0;
};

} // namespace stelmar
