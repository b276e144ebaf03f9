// UTF-8 and UTF-16 text of the application.
#pragma once

#include <string>

namespace tessellon {

std::string to_utf8(const char16_t* text);
std::u16string to_utf16(const std::string& text);

} // namespace tessellon
