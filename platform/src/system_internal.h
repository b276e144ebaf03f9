// Helpers shared by the environment, current-directory and memory functions.
#pragma once

#include "winc/errors.h"
#include "winc/text.h"
#include "winc/types.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

namespace winc::detail {

inline DWORD error_from_errno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// The Windows rule for fixed buffers: the length when it fits, else the size
// needed with the terminator, the buffer untouched.
template <class Char> DWORD copy_out(const std::basic_string<Char>& value, Char* buffer, DWORD size)
{
    if (buffer && size > value.size()) {
        std::copy(value.begin(), value.end(), buffer);
        buffer[value.size()] = Char(0);
        return DWORD(value.size());
    }
    return DWORD(value.size() + 1);
}

// NULL stays NULL; text that is not valid UTF-16 fails the conversion.
inline std::optional<std::string> narrow(const char16_t* text, bool& ok)
{
    ok = true;
    if (!text) return std::nullopt;
    return winc::utf16_to_utf8(text, &ok);
}

// A copy of the variable's value, taken under winc's environment lock.
std::optional<std::string> environment_value(const char* name);

} // namespace winc::detail
