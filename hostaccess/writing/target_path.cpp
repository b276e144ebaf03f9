/*
 * Splits target paths with std::filesystem after a UTF-8 conversion, and uses the parent's and
 * grandparent's extensions to tell whether a path lies in a file geodatabase or in a feature
 * dataset inside one.
 */
#include "writing/target_path.h"

#include "writing/to_lower_copy.h"

#include "winc/atl.h"
#include "winc/text.h"

namespace tess {

std::filesystem::path file_system_path(const wide_string& path)
{
    bool converted = false;
    std::string narrow = winc::utf16_to_utf8(path, &converted);
    // Text that does not convert throws rather than giving a partial path.
    if (!converted) AtlThrow(E_INVALIDARG);
    return std::filesystem::path(std::move(narrow));
}

wide_string wide_path(const std::filesystem::path& path) { return winc::utf8_to_utf16(path.native()); }

wide_string parent_of(const wide_string& path) { return wide_path(file_system_path(path).parent_path()); }

wide_string extension_of(const wide_string& path) { return wide_path(file_system_path(path).extension()); }

wide_string last_element_of(const wide_string& path, bool drop_extension)
{
    const std::filesystem::path p = file_system_path(path);
    return wide_path(drop_extension ? p.stem() : p.filename());
}

target_kind classify_target_path(const wide_string& path)
{
    if (path.empty()) return {};
    const wide_string parent = parent_of(path);
    if (parent.empty()) return {};
    // "C:/d/a.GDB/roads" has parent "C:/d/a.GDB", whose extension lowers to ".gdb", giving {true,
    // false}. "C:/d/a.gdb/fd/roads" goes on to its grandparent and gives {true, true}.
    if (to_lower_copy(extension_of(parent)) == u".gdb") return {true, false};
    const wide_string grandparent = parent_of(parent);
    if (!grandparent.empty() && to_lower_copy(extension_of(grandparent)) == u".gdb") return {true, true};
    return {};
}

} // namespace tess
