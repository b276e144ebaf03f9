// The content of a configuration file the host reads whole (its
// environment settings). Only a regular file is read: a FIFO or a device
// would block the reader or never end, and a folder has no content.
#pragma once

#include <optional>
#include <string>

namespace host {

// The file's bytes; nullopt with `failure` saying why ("is a folder", the
// system's text for a file that cannot be opened), without the path.
std::optional<std::string> read_regular_file(const std::string& path, std::string& failure);

} // namespace host
