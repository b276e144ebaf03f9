// A mosaic's catalog: one footprint row per member raster, read for the
// blocks the mosaic's function computes.
#pragma once

#include "rasters/mosaics/mosaic_definition.h"

#include <ogr_core.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class store_handle;

struct mosaic_item {
    long long id = 0;
    OGREnvelope footprint; // in the mosaic's spatial reference
    std::filesystem::path raster;
    // The rule's order field of the row: a number, a text or nothing.
    order_value attribute;
};

// The catalog's rows (whose footprints meet `within`, when given), by id.
// Throws std::runtime_error when the catalog does not read.
std::vector<mosaic_item> read_mosaic_items(const std::shared_ptr<store_handle>& gdb, const mosaic_definition& definition,
                                           const std::string& order_field, const std::optional<OGREnvelope>& within);

// How a catalog row names a member: relative to the geodatabase's folder
// when the member lies below it (the two move together), else absolute.
std::string item_path_text(const std::filesystem::path& gdb, const std::filesystem::path& member);
std::filesystem::path item_path(const std::filesystem::path& gdb, const std::string& text);

} // namespace host
