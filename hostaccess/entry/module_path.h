// The full path of a loaded module, however long it is.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

#include <optional>

namespace tess {

// Nothing when the path cannot be read; never a truncated path.
std::optional<wide_string> module_file_name(HMODULE module);

} // namespace tess
