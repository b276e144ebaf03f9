// Host values into R values. None of these fails: a type without an R form
// gives R NULL. Results are unprotected.
#pragma once

#include "r/r_api.h"

#include "winc/propvariant.h"
#include "winc/variant.h"

namespace tess::r {

// Scalars become vectors of length 1; arrays go through safearray_to_r; a
// VT_UNKNOWN leaves a note in the debug output, other types give NULL silently.
SEXP variant_to_r(const VARIANT& value);
// Atomic element types give atomic vectors, VARIANT elements a list; a
// two-element VARIANT array of equally long names (BSTR array) and values
// arrays is the named form (named_list) and gives a named list or vector.
SEXP safearray_to_r(SAFEARRAY* array);
// The forms of column_record buffers: scalars, counted vectors, raw bytes and
// vectors of PROPVARIANTs (a list). Texts go to R without an intermediate
// UTF-8 copy. Nothing here has a destructor, so it may run inside r_safely;
// it may raise an R error (memory).
SEXP propvariant_to_r(const PROPVARIANT& value);

// The R vector type an array of this element type becomes (NILSXP: none).
SEXPTYPE variant_type_to_sexptype(VARTYPE element_type);

} // namespace tess::r
