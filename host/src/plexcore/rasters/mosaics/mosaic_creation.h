// Making mosaic datasets of raster files (the stand-in's mosaic_builder).
#pragma once

#include "rasters/mosaics/mosaic_definition.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct new_mosaic {
    std::filesystem::path gdb; // made when missing
    std::string name;
    std::vector<std::filesystem::path> members; // ItemOrder 1, 2, ... in this order
    mosaic_rule_settings rule;
    std::optional<double> nodata; // the first member's when not given
};

// Throws std::invalid_argument for what is refused (names, settings,
// members of another band count or pixel type), std::runtime_error for what
// cannot be read or written; nothing of the mosaic is left then.
void create_mosaic(const new_mosaic& spec);

} // namespace host
