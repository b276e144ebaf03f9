// R values into host values.
#pragma once

#include "r/r_api.h"

#include "winc/variant.h"

namespace tess::r {

// The first element of an atomic vector as a scalar VARIANT; R NULL and
// length 0 give VT_NULL. With allow_list, a list becomes a named_list whose
// values are converted without allow_list (a nested list stays VT_EMPTY).
// out must be VT_EMPTY on entry; the caller clears it. False (out VT_EMPTY)
// for a type that has no host form.
bool r_value_to_variant(SEXP x, VARIANT& out, bool allow_list);
bool r_scalar_to_variant(SEXP x, VARIANT& out);

} // namespace tess::r
