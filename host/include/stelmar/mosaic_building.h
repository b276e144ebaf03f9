// The stand-in host's own: making mosaic datasets of raster files (class
// mosaic_builder), for the host application's mosaic command, the fixtures
// and the tests. The real host makes them with its own tools.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct mosaic_building : IUnknown {
    WINC_IID("502F6B56-5AFE-4B6D-BA5F-B3DF8CAEBE95");
    // Makes the mosaic dataset `name` in the file geodatabase `gdb` (made
    // when missing) of the raster files `members` (a vector of BSTR paths),
    // numbered 1, 2, ... in that order. The rule as mosaic_rule takes it
    // (method 0-7; operator 1-7 or 64); `nodata` VT_EMPTY takes the first
    // member's. The members must share band count and pixel type; the first
    // one's spatial reference is the mosaic's. E_INVALIDARG for settings or
    // members refused, a failure for what cannot be written; each with a
    // description, and nothing left behind.
    virtual HRESULT create(BSTR gdb, BSTR name, SAFEARRAY* members, LONG method, LONG operator_code, BSTR lock_ids,
                           BSTR order_field, VARIANT order_value, VARIANT_BOOL ascending, VARIANT nodata) = 0;
};

} // namespace stelmar
