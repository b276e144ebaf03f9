// The stored form of a mosaic dataset besides its catalog: the definition
// `<gdb>/rasters/<name>.mosaic.json`, which OpenFileGDB ignores like the
// geodatabase's raster files. See host/README.md for the keys.
#pragma once

#include "winc/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

// The order value of a ByAttribute rule: none, a number or a text.
using order_value = std::variant<std::monostate, double, std::string>;

struct mosaic_rule_settings {
    LONG method = 0;        // 0-7, the host's method index
    LONG operator_code = 1; // 1-7 or 64
    std::string lock_ids;   // catalog ids, e.g. "1;3"
    std::string order_field;
    order_value order;
    bool ascending = true;
};

bool is_mosaic_method(LONG method);
bool is_mosaic_operator(LONG code);

struct mosaic_definition {
    int format_version = 1;
    std::string catalog;            // the catalog feature class
    std::string raster_field = "Raster";
    std::string srs_wkt;            // empty: no spatial reference
    int bands = 1;
    LONG pixel_type = 3;
    // The finest member's, each axis on its own (cells need not be square).
    double cell_width = 1;
    double cell_height = 1;
    std::optional<double> nodata;
    mosaic_rule_settings rule;
    std::string function_name = "Mosaic";
    std::string function_description;
};

std::filesystem::path mosaic_definition_path(const std::filesystem::path& gdb, std::string_view name);
// The mosaic datasets stored in a file geodatabase, by their names.
std::vector<std::string> gdb_mosaic_names(const std::filesystem::path& gdb);
// The stored name of the mosaic `name` (ASCII case ignored), if there is one.
std::optional<std::string> find_gdb_mosaic(const std::filesystem::path& gdb, std::string_view name);

// Throws std::runtime_error naming the file when it does not read.
mosaic_definition read_mosaic_definition(const std::filesystem::path& file);
void write_mosaic_definition(const std::filesystem::path& file, const mosaic_definition& definition);

// The field a mosaic's catalog `layer` keeps its items' paths in (reported
// as type Raster), when `layer` is one; GDAL 3.6 writes no Raster type.
std::optional<std::string> mosaic_raster_field(const std::filesystem::path& gdb, std::string_view layer);

} // namespace host
