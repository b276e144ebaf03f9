#include "r/absolute_path.h"

#include "r/win_text_buffer.h"

#include "winc/system.h"

#include <optional>

namespace tess::r {
namespace {

// POSIX paths: a leading '/' is a root (also the "//server" form).
bool is_absolute(const wide_string& p) { return !p.empty() && p.front() == u'/'; }

} // namespace

wide_string absolute_path_with(const wide_string& p, const text_reader& current_directory)
{
    if (is_absolute(p)) return p;
    const std::optional<wide_string> cwd = read_sized_text(current_directory);
    if (!cwd || cwd->empty()) return p;
    wide_string joined = *cwd;
    if (joined.back() != u'/') joined += u'/';
    return joined + p;
}

wide_string absolute_path(const wide_string& p)
{
    return absolute_path_with(p, [](char16_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

} // namespace tess::r
