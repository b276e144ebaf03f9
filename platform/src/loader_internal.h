// Shared by the loader's files and the version reader.
#pragma once

#include "winc/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winc::loader {

// ---- paths (module_paths.cpp)
const std::string& executable_path();
std::string current_folder();
std::string join(std::string folder, std::string_view name);
// Relative paths are taken from the current folder.
std::string absolute(std::string_view path);
std::string folder_of(const std::string& path);
std::string_view base_name(std::string_view path);
bool ascii_iequal(std::string_view a, std::string_view b);
bool is_regular_file(const std::string& path);
std::optional<std::string> to_utf8(LPCWSTR text);

// ---- mapped objects (loader.cpp)
// The file of a mapped object named by its path, or by its file name
// compared ASCII case-insensitively.
std::optional<std::string> loaded_file(const std::string& name);

// ---- search (dll_search.cpp)
// The folders a bare name is looked for in, in order, for the given
// LoadLibraryEx flags; an empty entry stands for the system search of ld.so.
std::vector<std::string> search_order(DWORD flags);

// A name containing '/' is that file (made absolute). A bare name is the file
// of a loaded module with that file name, else the first file found by the
// default-directories search, where the system search is emulated over the
// folders ld.so would look in. Nothing is loaded.
std::optional<std::string> locate_file(const std::string& name);

} // namespace winc::loader
