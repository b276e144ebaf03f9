// Reading the environment's settings from their JSON file.
#pragma once

#include "stelmar/gp_values.h"

#include "winc/atl.h"

#include <string>
#include <variant>
#include <vector>

namespace host {

struct environment_entry {
    std::u16string name;
    CComPtr<stelmar::gp_value> value;
};

// The file the environment comes from: TESS_HOST_ENVIRONMENT_FILE when set
// and not empty, else <install>/Resources/geoprocessing/environment.json.
std::string environment_file_path();

// The settings in the file's order, or a text naming the file and where it
// went wrong.
std::variant<std::vector<environment_entry>, std::u16string> read_environment_file(const std::string& path);

} // namespace host
