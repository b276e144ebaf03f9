// UTF-8 <-> UTF-16 for R text. R gives and takes UTF-8; the host-access
// library takes UTF-16. Text that does not convert becomes the empty text,
// without a report.
#pragma once

#include "wide_string.h"

#include <string>

namespace tess::r {

// Null or invalid UTF-8 gives the empty text.
wide_string utf8_to_wide(const char* text);
wide_string utf8_to_wide(const std::string& text);

// Null or invalid UTF-16 (a lone surrogate) gives the empty text.
std::string wide_to_utf8(const char16_t* text);
std::string wide_to_utf8(const wide_string& text);

} // namespace tess::r
