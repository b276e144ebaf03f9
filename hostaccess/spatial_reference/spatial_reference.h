// Host spatial references as the library's operations hand them around:
// building one from what the R side names, reading its WKT, and describing it
// as a named list.
#pragma once

#include "sr_spec.h"
#include "wide_string.h"

#include "stelmar/spatial_reference.h"
#include "winc/atl.h"
#include "winc/platform.h"

namespace tess {

using spatial_reference_ptr = CComPtr<stelmar::spatial_reference>;

// A positive WKID the host knows wins; otherwise the text is tried as WKT,
// then as the name of a predefined reference. When nothing matches, strict
// gives false (out untouched); otherwise out receives the host's unknown
// coordinate system (null only when even that cannot be made) and the result
// is true. Every reference made gets the host's default domain and resolution.
// Sets no error text; the caller decides what to report.
bool make_spatial_reference(const sr_spec& spec, spatial_reference_ptr& out, bool strict);

// The reference's WKT up to its first zero character; empty for null or for a
// reference without a text export. Throws CAtlException: E_OUTOFMEMORY, or
// E_INVALIDARG for a negative export length.
wide_string spatial_reference_wkt(stelmar::spatial_reference* reference);

// A named list {"WKT", "WKID"}; the unknown coordinate system has "WKT" = "".
// VT_NULL for null. Throws CAtlException(E_OUTOFMEMORY).
VARIANT spatial_reference_to_list(stelmar::spatial_reference* reference);

// A named list {"WKT" = text as VT_BSTR, "WKID" = code as VT_I4}, in that order.
// Throws CAtlException(E_OUTOFMEMORY).
VARIANT make_spatial_reference_list(const sr_spec& spec);

} // namespace tess
