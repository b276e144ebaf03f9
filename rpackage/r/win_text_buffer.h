// Win32 calls that write text into a caller's fixed buffer, read in full: a
// text that does not fit is read again with a larger buffer, never used cut
// short. The first try uses the classic 260 characters.
#pragma once

#include "wide_string.h"

#include "winc/types.h"

#include <functional>
#include <optional>

namespace tess::r {

// Writes into (buffer, size) and returns what the Win32 call returns.
using text_reader = std::function<DWORD(char16_t* buffer, DWORD size)>;

// For calls that cut a long text to size - 1 characters and return size
// (GetModuleFileNameW). Nothing on failure (0) or when even a very large
// buffer is filled.
std::optional<wide_string> read_truncating_text(const text_reader& read);

// For calls that return the size they need, terminator included, when the
// text does not fit (GetCurrentDirectoryW, GetEnvironmentVariableW). Nothing
// on failure (0) or when the needed size keeps growing.
std::optional<wide_string> read_sized_text(const text_reader& read);

} // namespace tess::r
