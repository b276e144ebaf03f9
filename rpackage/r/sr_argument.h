// A spatial-reference argument as R callers give it: a WKID (integer or
// integral double), a WKT text or name, or a list of text and WKID.
#pragma once

#include "r/r_api.h"
#include "sr_spec.h"

namespace tess::r {

// Anything that is none of these gives an empty text and WKID 0.
sr_spec parse_sr_argument(SEXP x);

} // namespace tess::r
