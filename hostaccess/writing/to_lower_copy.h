// Lower-casing for comparisons of path extensions.
#pragma once

#include "wide_string.h"

#include <string_view>

namespace tess {

// Each code unit through the classic locale's towlower: only the ASCII
// letters A to Z change, whatever locale the process (R) has set.
wide_string to_lower_copy(std::u16string_view text);

} // namespace tess
