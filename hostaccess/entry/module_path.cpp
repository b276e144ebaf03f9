#include "entry/module_path.h"

#include <vector>

namespace tess {

std::optional<wide_string> module_file_name(HMODULE module)
{
    // The platform truncates a path that does not fit and reports the full
    // buffer size; grow until the path and its terminator fit.
    constexpr DWORD largest = 1u << 20;
    std::vector<char16_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0) return std::nullopt;
        if (length < size) return wide_string(buffer.data(), length);
        if (size >= largest) return std::nullopt;
        buffer.assign(static_cast<size_t>(size) * 2, u'\0');
    }
}

} // namespace tess
