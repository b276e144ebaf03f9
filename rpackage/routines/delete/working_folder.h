// tess_delete keeps the working folder: deleting it, or a folder above it
// (what "." and ".." name), would pull the ground from under the session, so
// it is refused, as rm refuses "." and "..".
#pragma once

#include "wide_string.h"

#include <string>

namespace tess::r {

// For an absolute, normalised path: "refusing to delete '<path>': it is the
// working folder or holds it" when working_folder lies at or below it, by its
// elements and by the folders they are links to; empty otherwise.
std::string working_folder_refusal(const wide_string& path, const wide_string& working_folder);

} // namespace tess::r
