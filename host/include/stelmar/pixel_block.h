// A window of cells in memory: one plane per band of the raster that made it.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct pixel_block : IUnknown {
    WINC_IID("E5A7C9B1-6F8D-4C0E-A2B4-5D7F9B1C3ED1");
    virtual HRESULT get_plane_count(LONG* planes) = 0;
    virtual HRESULT get_width(LONG* columns) = 0;
    virtual HRESULT get_height(LONG* rows) = 0;
    // A pixel type code (raster.h).
    virtual HRESULT get_pixel_type(LONG plane, LONG* type) = 0;
    // S_OK + the cell as the plane's VARIANT type (VT_UI1 for 1- to 8-bit
    // unsigned, VT_I1, VT_UI2, VT_I2, VT_UI4, VT_I4, VT_R4, VT_R8); E_FAIL for
    // complex planes, E_INVALIDARG outside.
    virtual HRESULT get_value(LONG plane, LONG column, LONG row, VARIANT* value) = 0;
    // S_OK + VT_BYREF|VT_ARRAY|<type> referring to the plane's own 1-D
    // SAFEARRAY of columns * rows cells, row after row: writing into it
    // changes the block. The VARIANT owns nothing. Complex planes have none.
    virtual HRESULT get_plane_array(LONG plane, VARIANT* array) = 0;
    // The NoData value the cells of the plane use (kept with the block).
    virtual HRESULT put_nodata(LONG plane, VARIANT value) = 0;
};

} // namespace stelmar
