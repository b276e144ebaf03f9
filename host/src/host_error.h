// Host objects that fail leave their own description in the calling thread's
// error object; the caller's last_error hands it on to the user.
#pragma once

#include "winc/types.h"

#include <string_view>

namespace host {

// Installs `text` as the description of a new error object for the calling
// thread and returns `hr`, so a failing method ends with
//   return host::report_failure(E_FAIL, u"...");
// When the error object cannot be made the text is lost and `hr` still returned.
HRESULT report_failure(HRESULT hr, std::u16string_view text) noexcept;
// UTF-8 text, as GDAL's messages are; malformed bytes become U+FFFD.
HRESULT report_failure(HRESULT hr, std::string_view utf8_text) noexcept;
// For literals and C texts; a null text gives an empty description.
inline HRESULT report_failure(HRESULT hr, const char16_t* text) noexcept
{
    return report_failure(hr, text ? std::u16string_view(text) : std::u16string_view());
}
inline HRESULT report_failure(HRESULT hr, const char* utf8_text) noexcept
{
    return report_failure(hr, utf8_text ? std::string_view(utf8_text) : std::string_view());
}

} // namespace host
