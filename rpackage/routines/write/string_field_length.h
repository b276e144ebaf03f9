// The length of the String field that a text column asks for.
#pragma once

#include "r/r_api.h"

namespace tess::r {

// Measures the elements (a factor: its levels) in bytes as R stores them,
// NA skipped: a longest element below 256 bytes gives 0, the host's default
// length; from 256 on, the smallest power of two not below it. 0 for an
// empty vector, R NULL or a column of another type.
int string_field_length(SEXP column);

} // namespace tess::r
