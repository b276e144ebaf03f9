// Paths that the host resolves against its own current folder are made
// absolute against ours first.
#pragma once

#include "r/win_text_buffer.h"
#include "wide_string.h"

namespace tess::r {

// An absolute p comes back unchanged; a relative one is joined to the current
// directory (not normalised). p unchanged when the directory cannot be read.
wide_string absolute_path(const wide_string& p);
// The same with the current directory read through current_directory, which
// follows GetCurrentDirectoryW's buffer rules.
wide_string absolute_path_with(const wide_string& p, const text_reader& current_directory);

} // namespace tess::r
