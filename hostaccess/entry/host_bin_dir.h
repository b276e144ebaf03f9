// The host installation's bin folder, as found from the host core library
// that this process has loaded.
#pragma once

#include "wide_string.h"

#include <string_view>

namespace tess {

// The folder of the loaded host core library; empty when it is not loaded.
// Decided on the first call and kept for the life of the process, also when
// it came out empty.
const wide_string& host_bin_dir();

// The folder that holds `path`: the last element and the separators before
// it are removed ('\' and '/' both count), but a root stays. A text without
// a separator has no folder: empty.
wide_string parent_folder(std::u16string_view path);

} // namespace tess
