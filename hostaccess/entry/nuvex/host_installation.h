// Binding to the Nuvex host through its registered installation.
#pragma once

#include "wide_string.h"

namespace tess {

// Looks for the installation in the registry, adds its bin folder to the DLL
// search path and loads the core library from there. On success install_dir
// receives the folder as registered and COM is initialised on this thread.
bool find_host_installation(wide_string& install_dir);

} // namespace tess
