// Test installations for GDAL and projection-engine loading: a bin folder
// with a stand-in core library, GDAL doubles under GDAL's file names and the
// engine double, plus a double of the host's GDAL probe class.
#pragma once

#include "winc/platform.h"

#include <filesystem>
#include <string>

namespace tess::testing {

// Copies `library` to folder/name (the folder is made when missing).
void place_library(const std::filesystem::path& folder, const std::string& name, const std::string& library);

// Loads the core library from its full path, as binding leaves it, without
// adding its folder to the search path.
HMODULE load_core(const std::filesystem::path& bin);

// The full path of a loaded module, as UTF-8.
std::string module_path(HMODULE module);

// An entry of a loaded double, by name.
template <class Function>
Function double_entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// Registers a GDAL probe class for this process; it can be created only when
// `creatable`. Revoked when the object goes.
class gdal_probe_double {
public:
    explicit gdal_probe_double(bool creatable);
    ~gdal_probe_double();
    gdal_probe_double(const gdal_probe_double&) = delete;
    gdal_probe_double& operator=(const gdal_probe_double&) = delete;
    int created() const;

private:
    DWORD cookie_ = 0;
};

} // namespace tess::testing
