// Where a new dataset's path puts it: the parts of a target path and the
// kind of container it lies in.
#pragma once

#include "wide_string.h"

#include <filesystem>

namespace tess {

// The path as the file system takes it (UTF-8). Throws CAtlException
// (E_INVALIDARG) for text that is not valid UTF-16.
std::filesystem::path file_system_path(const wide_string& path);
wide_string wide_path(const std::filesystem::path& path);

// The path without its last element and the separators before it.
wide_string parent_of(const wide_string& path);
// The last element's extension with its '.', or empty: "." and "..", and an
// element without a '.' after its first character, have none.
wide_string extension_of(const wide_string& path);
// The last element, without its extension when drop_extension.
wide_string last_element_of(const wide_string& path, bool drop_extension);

struct target_kind {
    bool in_geodatabase = false;
    bool in_feature_dataset = false;
};

// Directly inside a ".gdb" (ASCII case ignored): {true, false}; inside a
// folder that lies directly inside one (a feature dataset): {true, true};
// anything else, also an empty path or one without a parent: {false, false}.
target_kind classify_target_path(const wide_string& path);

} // namespace tess
