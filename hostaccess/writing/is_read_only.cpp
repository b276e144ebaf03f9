/*
 * Tells whether a folder can take a new container by reading its file-system status and permission
 * bits, without opening or writing anything.
 */
#include "writing/is_read_only.h"

#include "writing/target_path.h"

#include <filesystem>
#include <system_error>

namespace tess {

bool is_read_only(const wide_string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file_system_path(path), error);
    if (error || !fs::exists(status)) return true;
    constexpr fs::perms write_bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Any single write bit counts as writable: 0555 gives none and so true.
    return (status.permissions() & write_bits) == fs::perms::none;
}

} // namespace tess
