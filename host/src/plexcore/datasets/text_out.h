// Handing texts out through BSTR out-arguments and reading BSTR arguments.
#pragma once

#include "winc/text.h"
#include "winc/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace host {

// S_OK and a new BSTR in *out; E_POINTER for a null out, E_OUTOFMEMORY
// leaving *out untouched.
HRESULT put_text(std::u16string_view text, BSTR* out) noexcept;
// As put_text, from UTF-8 (GDAL's texts); malformed bytes become U+FFFD.
HRESULT put_utf8(std::string_view text, BSTR* out) noexcept;

// A BSTR argument as UTF-8; nullopt when it is not valid UTF-16. A null
// BSTR is the empty text.
std::optional<std::string> utf8_of(BSTR text);
inline std::u16string_view view_of(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// UTF-8 to UTF-16 that never fails: malformed bytes become U+FFFD.
std::u16string widen_lossy(std::string_view text);

// ASCII letter case ignored, as the host compares dataset and field names.
bool same_name(std::string_view a, std::string_view b) noexcept;
bool same_name(std::u16string_view a, std::u16string_view b) noexcept;
// Orders names the way the host lists them: ASCII case ignored, then bytes.
bool name_before(std::string_view a, std::string_view b) noexcept;

} // namespace host
