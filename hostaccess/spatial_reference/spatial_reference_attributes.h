// The attributes a geometry column carries about the spatial reference its
// geometries were projected into.
#pragma once

#include "stelmar/spatial_reference.h"
#include "winc/propvariant.h"

namespace tess {

struct column_attributes {
    PROPVARIANT values{}; // VT_EMPTY, VT_NULL, or VT_VECTOR|VT_VARIANT
    PROPVARIANT names{};  // VT_EMPTY, VT_NULL, or VT_VECTOR|VT_LPSTR
};

// For a reference: values {VT_BSTR its WKT, VT_I4 its factory code} named
// "WKT" and "WKID"; values is VT_NULL when they cannot be allocated. For null
// (no reference was asked for) both stay VT_EMPTY, and values is VT_NULL too
// when the WKT cannot be copied. Any other exception (the host's own) goes on
// to the caller's boundary, with nothing allocated.
column_attributes spatial_reference_attributes(stelmar::spatial_reference* reference);

} // namespace tess
