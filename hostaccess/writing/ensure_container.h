// Making sure that the container a target path names is there before the
// dataset is made in it.
#pragma once

#include "wide_string.h"

#include <initializer_list>
#include <string_view>

namespace tess {

using container_creator = bool (*)(const wide_string& container);

// The path's parent is the container. When its extension, lower-cased, is one
// of `extensions` (lower case, with the '.') and nothing is at the container's
// path, the creator's result; otherwise true (something there, whatever it
// is, or not a container of these kinds). A container the file system will
// not tell about gives false with the reason in the error channel.
bool ensure_container(const wide_string& path, std::initializer_list<std::u16string_view> extensions,
                      container_creator creator);

// ".gdb", created by create_file_gdb.
bool ensure_file_gdb(const wide_string& path);
// ".gpkg" or ".sqlite", created by create_geopackage.
bool ensure_geopackage(const wide_string& path);

} // namespace tess
