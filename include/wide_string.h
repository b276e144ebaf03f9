// Wide text as it crosses between the two libraries: UTF-16, as the host's BSTRs.
#pragma once

#include <string>

namespace tess {

using wide_string = std::u16string;
using wide_char = char16_t;

} // namespace tess
