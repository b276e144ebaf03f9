/*
 * Converts host UTF-16 text to UTF-8 for GDAL and the engine; unconvertible text gives empty.
 */
#include "spatial_reference/text_conversion.h"

#include "winc/text.h"

#include <string_view>

namespace tess {

std::string utf16_to_utf8(const char16_t* text)
{
    if (!text) return {};
    bool ok = true;
    std::string converted = winc::utf16_to_utf8(std::u16string_view(text), &ok);
    if (!ok) return {};
    return converted;
}

} // namespace tess
