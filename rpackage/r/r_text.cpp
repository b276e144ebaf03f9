#include "r/r_text.h"

#include "winc/text.h"

#include <string_view>

namespace tess::r {

wide_string utf8_to_wide(const char* text)
{
    if (!text) return {};
    return winc::utf8_to_utf16(std::string_view(text));
}

wide_string utf8_to_wide(const std::string& text)
{
    // Up to the first zero byte, as for a C string.
    return utf8_to_wide(text.c_str());
}

std::string wide_to_utf8(const char16_t* text)
{
    if (!text) return {};
    return winc::utf16_to_utf8(std::u16string_view(text));
}

std::string wide_to_utf8(const wide_string& text)
{
    return wide_to_utf8(text.c_str());
}

} // namespace tess::r
