// Joining a folder and a name the way the host's paths are joined: both '\'
// and '/' count as a trailing separator, and '/' is added only when neither
// ends the folder.
#pragma once

#include "wide_string.h"

#include <string_view>

namespace tess {

inline bool is_path_separator(char16_t c) { return c == u'/' || c == u'\\'; }

inline wide_string join_path(std::u16string_view folder, std::u16string_view name)
{
    wide_string joined(folder);
    if (!joined.empty() && !is_path_separator(joined.back())) joined += u'/';
    joined += name;
    return joined;
}

} // namespace tess
