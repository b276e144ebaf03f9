// Loading the host-access library from this library's own folder.
#pragma once

#include "wide_string.h"

#include "winc/loader.h"

#include <optional>

namespace tess::r {

// Pins module, loads the host-access library beside it (its own folder only,
// found through the module's real path), resolves `api`, calls it with
// in_process and empties the thread's error channel. Sets host_library,
// api_entry and host; true when host is set (at once when it already was).
bool load_host_library(HMODULE module);

// The full path of module with its file name replaced by file_name; nothing
// when the module's path cannot be read in full. A '\' or a '/' ends the
// folder. Symbolic links in the module's path are resolved first, so that the
// sibling is looked for where the module's file really is.
std::optional<wide_string> sibling_library_path(HMODULE module, const char16_t* file_name);

} // namespace tess::r
