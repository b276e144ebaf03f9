// Text conversions at the edge to GDAL and the projection engine, which take
// and give narrow UTF-8 text.
#pragma once

#include <string>

namespace tess {

// The text up to its terminating zero as UTF-8; empty for null and for text
// that is not valid UTF-16 (a lone surrogate, say).
std::string utf16_to_utf8(const char16_t* text);

} // namespace tess
