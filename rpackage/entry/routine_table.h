// The .Call routines the package registers with R, in their fixed order.
#pragma once

#include "r/r_api.h"

#include <vector>

namespace tess::r {

// The rows handed to R: the 40 routines in order, then the null row.
std::vector<R_CallMethodDef> call_routine_rows();

// Registers the routines with R (no .C, .Fortran or .External routines).
// Dynamic symbol lookup stays allowed. Always true.
bool register_routines(DllInfo* info);

} // namespace tess::r
