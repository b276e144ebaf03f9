// The texts the in-process start works out before R runs: the memory limit
// expression, the R version rule, PATH and the package's library folder.
// Plain functions of their inputs, so each rule is checked on its own.
#pragma once

#include "wide_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess::r {

// The memory limit L in MB as an R expression, from R_MAX_MEM_SIZE: digits
// and at most one G, M, K or k after them (2G: "2*1024L", 512M: "512",
// 1048576K: "1048576/1024L", bytes: "4294967296/1048576L"). Unset (null):
// the edition's default_memory_limit of the machine's memory. Nothing for
// any other value, including one over 259 characters: its text never
// becomes R code.
std::optional<std::string> memory_limit_text(const char* value, uint64_t total_physical_bytes);

// The major version of the "Version:" line of an R DESCRIPTION file's text;
// empty when there is none.
std::string description_major_version(std::string_view description);

// PATH with folder appended (':' first), or nothing when PATH is unset or
// already holds folder as a substring.
std::optional<wide_string> path_with_folder(const wide_string* path, const wide_string& folder);

// The R library folder holding the package whose libs/ folder holds the
// library at library_path: the library's folder's grandparent.
std::string package_library_folder(const std::string& library_path);

} // namespace tess::r
