// The R API as the package library uses it. Always include this header instead
// of R's own: winc's TRUE/FALSE macros must come before R's headers, which
// replace them by the Rboolean enumerators (the other order breaks every call
// that takes an Rboolean).
#pragma once

#include "winc/platform.h"

#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#ifndef STRICT_R_HEADERS
#define STRICT_R_HEADERS
#endif
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
