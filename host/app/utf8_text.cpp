/*
 * Converts between UTF-8 and UTF-16, calling each Windows conversion function twice: once to
 * measure the size and once to fill the result. Null, empty or unconvertible input gives an empty
 * result.
 */
#include "utf8_text.h"

#include "winc/text.h"

namespace tessellon {

std::string to_utf8(const char16_t* text)
{
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With length -1, n counts the terminating zero, so "ab" gives 3 and the resize drops the
    // zero. n <= 1 means nothing was converted.
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::u16string to_utf16(const std::string& text)
{
    if (text.empty()) return {};
    // With an explicit length no terminator is counted, so n is the exact size of the result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

} // namespace tessellon
