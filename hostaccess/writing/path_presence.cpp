/*
 * Looks at a path's own status without following links, and reports an unreachable path to the
 * error channel.
 */
#include "writing/path_presence.h"

#include "entry/error_channel.h"
#include "writing/target_path.h"

#include "winc/text.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tess {

path_state look_at_path(const wide_string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file_system_path(path), error);
    // This is checked before the error, so a missing path is the ordinary answer whatever the
    // error code holds.
    if (status.type() == fs::file_type::not_found) return {presence::missing, {}};
    if (error) return {presence::inaccessible, error.message()};
    return {presence::present, {}};
}

void report_inaccessible(const wide_string& path, const std::string& reason)
{
    const wide_string text = u"cannot access: " + path + u": " + winc::utf8_to_utf16(reason);
    set_error_info(text.c_str());
}

} // namespace tess
