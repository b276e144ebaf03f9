// Bytes one value of a VARTYPE takes in an array element or behind a
// VT_BYREF pointer; 0 for a type neither can hold.
#pragma once

#include "winc/variant.h"

namespace winc::detail {

ULONG value_size(VARTYPE vt);

} // namespace winc::detail
