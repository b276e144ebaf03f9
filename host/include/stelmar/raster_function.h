// Datasets whose cells a function computes (mosaics): the function object
// and the mosaic rule it follows.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct pixel_block;
struct point;
struct raster;

// The mosaic rule. Method indexes 0-7 (None, Center, Nadir, Viewpoint,
// ByAttribute, LockRaster, NorthWest, Seamline); operator codes 1-7
// (First, Last, Min, Max, Mean, Blend, Sum) and 64 (Custom).
struct mosaic_rule : IUnknown {
    WINC_IID("1B3D5F7A-9C0E-4A2B-94D6-CE4A6C8DAF52");
    virtual HRESULT get_method(LONG* method) = 0;
    virtual HRESULT put_method(LONG method) = 0;
    virtual HRESULT get_operator(LONG* code) = 0;
    virtual HRESULT put_operator(LONG code) = 0;
    // Ids of the catalog rows, e.g. "1;3".
    virtual HRESULT get_lock_raster_ids(BSTR* ids) = 0;
    virtual HRESULT put_lock_raster_ids(BSTR ids) = 0;
    virtual HRESULT get_order_field(BSTR* field) = 0;
    virtual HRESULT put_order_field(BSTR field) = 0;
    virtual HRESULT get_order_value(VARIANT* value) = 0;
    virtual HRESULT put_order_value(VARIANT value) = 0;
    virtual HRESULT get_ascending(VARIANT_BOOL* ascending) = 0;
    virtual HRESULT put_ascending(VARIANT_BOOL ascending) = 0;
};

// Also answers mosaic_rule when the function mosaics.
struct raster_function : IUnknown {
    WINC_IID("3D5F7A9C-0E2B-4C4D-A6F8-DF5B7D9EB062");
    // VARIANT_FALSE when the function cannot compute cells (its inputs are
    // missing).
    virtual HRESULT get_valid(VARIANT_BOOL* valid) = 0;
    // Fills the block with the function's cells of the raster's grid from
    // the top-left corner.
    virtual HRESULT read(point* corner, raster* view, pixel_block* block) = 0;
    // The function's name and its description.
    virtual HRESULT get_name(BSTR* name) = 0;
    virtual HRESULT get_description(BSTR* description) = 0;
};

struct function_raster_dataset : IUnknown {
    WINC_IID("5F7A9C0E-2B4D-4E6F-B8A0-E06C8EAFC172");
    // S_OK + the function, S_FALSE + null when it has none.
    virtual HRESULT get_function(raster_function** function) = 0;
};

} // namespace stelmar
