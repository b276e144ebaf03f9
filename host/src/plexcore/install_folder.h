// The folder of the installation Plexcore was loaded from.
#pragma once

#include <filesystem>

namespace host {

// <install> of <install>/bin/Plexcore.so; empty when the module's own path
// cannot be found.
std::filesystem::path install_folder();

} // namespace host
