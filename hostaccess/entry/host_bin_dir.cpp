#include "entry/host_bin_dir.h"

#include "entry/host_files.h"
#include "entry/module_path.h"
#include "entry/path_join.h"

#include "winc/platform.h"

#include <optional>

namespace tess {
namespace {

wide_string find_host_bin_dir()
{
    // After binding the core library is in the process, so the bare name gives
    // that very module rather than searching for another file. Not freed.
    HMODULE core = LoadLibraryExW(core_library_name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!core) return {};
    std::optional<wide_string> path = module_file_name(core);
    if (!path) return {};
    return parent_folder(*path);
}

} // namespace

const wide_string& host_bin_dir()
{
    static const wide_string folder = find_host_bin_dir();
    return folder;
}

wide_string parent_folder(std::u16string_view path)
{
    size_t end = path.size();
    while (end > 0 && !is_path_separator(path[end - 1])) --end;
    if (end == 0) return {};
    // Now just past the last separator: drop the run of separators, keeping
    // the first character when the run reaches the start (the root).
    while (end > 1 && is_path_separator(path[end - 1])) --end;
    return wide_string(path.substr(0, end));
}

} // namespace tess
