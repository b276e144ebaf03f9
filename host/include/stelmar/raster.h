// A raster: a view of bands of raster datasets on a grid of its own. What
// is put on it (size, extent, spatial reference, pixel type, resampling,
// NoData) changes what its pixel blocks read; reads on the dataset's own grid
// go straight to the data, others through a warp.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct envelope;
struct pixel_block;
struct point;
struct raster_dataset;
struct spatial_reference;
struct workspace;
struct dataset;

// Pixel types: 0-2 1-, 2- and 4-bit, 3 unsigned 8, 4 signed 8, 5 unsigned 16,
// 6 signed 16, 7 unsigned 32, 8 signed 32, 9 float 32, 10 float 64, 11-14
// complex float 32, complex float 64, complex int 16, complex int 32.
namespace pixel_type {
inline constexpr LONG u1 = 0, u2 = 1, u4 = 2, u8 = 3, s8 = 4, u16 = 5, s16 = 6, u32 = 7, s32 = 8, f32 = 9,
                      f64 = 10, cf32 = 11, cf64 = 12, ci16 = 13, ci32 = 14;
}

// Resampling codes 0-10: nearest, bilinear, cubic, mode, cubic spline,
// lanczos, average, min, max, median, sum.
namespace resampling {
inline constexpr LONG nearest = 0, bilinear = 1, cubic = 2, mode = 3, cubic_spline = 4, lanczos = 5,
                      average = 6, minimum = 7, maximum = 8, median = 9, sum = 10;
}

// Answered by rasters and by bands (a band's puts fail with E_NOTIMPL, except
// NoData).
struct raster_props : IUnknown {
    WINC_IID("2F6A8C0E-4B1D-4E3F-A5C7-9E1B3D5F7A81");
    virtual HRESULT get_height(LONG* rows) = 0;
    virtual HRESULT put_height(LONG rows) = 0;
    virtual HRESULT get_width(LONG* columns) = 0;
    virtual HRESULT put_width(LONG columns) = 0;
    // S_FALSE + null without one.
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
    virtual HRESULT put_spatial_reference(spatial_reference* reference) = 0;
    // S_OK + a new envelope (a copy).
    virtual HRESULT get_extent(envelope** extent) = 0;
    virtual HRESULT put_extent(envelope* extent) = 0;
    virtual HRESULT get_pixel_type(LONG* type) = 0;
    // 0 to 14; E_INVALIDARG otherwise.
    virtual HRESULT put_pixel_type(LONG type) = 0;
    // The value as the pixel type's VARIANT type; VT_EMPTY without one.
    virtual HRESULT get_nodata(VARIANT* value) = 0;
    virtual HRESULT put_nodata(VARIANT value) = 0;
    // S_OK + a point (x = cell width, y = cell height).
    virtual HRESULT get_cell_size(point** size) = 0;
};

struct raster : IUnknown {
    WINC_IID("6B0D2F4A-8E3C-4A5B-B7D9-1F3A5C7E9B91");
    virtual HRESULT get_resampling(LONG* code) = 0;
    // 0 to 10; E_INVALIDARG otherwise.
    virtual HRESULT put_resampling(LONG code) = 0;
    // A block of size->x columns and size->y rows, one plane per band, of
    // the raster's pixel type.
    virtual HRESULT create_pixel_block(point* size, pixel_block** block) = 0;
    // S_OK after the block holds the raster's cells from the top-left
    // corner (x = column, y = row); cells outside the raster get NoData (0
    // without one).
    virtual HRESULT read(point* corner, pixel_block* block) = 0;
};

// Writing cells back.
struct raster_edit : IUnknown {
    WINC_IID("8C1E3A5B-0F4D-4B6C-A8E0-2A4B6D8F0CA1");
    // VARIANT_TRUE for a raster on its dataset's grid, of a writable store.
    virtual HRESULT get_can_edit(VARIANT_BOOL* can_edit) = 0;
    // S_OK once the block's cells are in the dataset at the corner (flushed at
    // the dataset's commit and its last release). Cells outside are dropped.
    virtual HRESULT write(point* corner, pixel_block* block) = 0;
};

struct raster_lineage : IUnknown {
    WINC_IID("A1C3E5F7-2B4D-4F6A-8C0E-3B5D7F9A1CB1");
    // S_OK + a new raster with this one's bands and settings.
    virtual HRESULT clone(IUnknown** copy) = 0;
    // S_OK + the raster dataset of the first band, S_FALSE + null for a
    // raster without bands.
    virtual HRESULT get_raster_dataset(raster_dataset** dataset) = 0;
};

struct raster_save_as : IUnknown {
    WINC_IID("C3E5A7B9-4D6F-4B8C-A0E2-4C6E8A0B2DC1");
    // Writes the raster as it is read (its grid, bands, pixel type, NoData,
    // colour map) to `name` in `workspace`: a file in the format (folder;
    // format names as host/README lists) or a geodatabase raster (format
    // ignored). S_OK + the new dataset.
    virtual HRESULT save_as(BSTR name, workspace* target, BSTR format, dataset** saved) = 0;
};

// The stand-in's own: the datasets a raster's cells come from, so that a save
// with overwrite does not delete what it is about to read.
namespace source_role {
inline constexpr LONG none = 0, own_source = 1, mosaic_member = 2;
}
struct raster_sources : IUnknown {
    WINC_IID("F88E6255-50BE-49C6-B628-101EC7C0571F");
    // How the raster reads the dataset at `path` (a file, or <gdb>/<name>):
    // own_source when it is the dataset of one of its bands or the dataset it
    // was made from, mosaic_member when it is a file its mosaic lists, else
    // none.
    virtual HRESULT get_source_role(BSTR path, LONG* role) = 0;
};

} // namespace stelmar
