// Making raster datasets: files in folders by format name, rasters in file
// geodatabases, and copies of rasters (save-as).
#pragma once

#include "rasters/raster_store.h"
#include "rasters/raster_support.h"

#include "stelmar/dataset.h"
#include "stelmar/raster_creation.h"
#include "stelmar/workspace.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class OGRSpatialReference;

namespace host {

struct raster_view;

struct new_raster {
    std::string format; // the host's format name (host/README)
    raster_grid grid;
    int bands = 1;
    LONG pixel_type = 3;
    const OGRSpatialReference* srs = nullptr;
    int tile_size = 128; // CACHE tiles
    std::optional<double> nodata; // every band's, put at creation
};

// A raster file at `path`, which must not exist. Formats GDAL only copies
// into get a shadow GeoTIFF (raster_store.h).
std::shared_ptr<raster_store> create_raster_file(const std::filesystem::path& path, const new_raster& spec);
// A geodatabase raster, stored at once.
std::shared_ptr<raster_store> create_gdb_raster(const std::filesystem::path& gdb, const std::string& name,
                                                const new_raster& spec);
// Throws when `name` is taken in the geodatabase (a table, feature class,
// feature dataset or raster) or is no valid raster name.
void check_gdb_raster_name(const std::filesystem::path& gdb, const std::string& name);

// The workspace roles: the storage definition's settings and the creation.
HRESULT create_in_folder(const std::filesystem::path& folder, BSTR name, BSTR format, stelmar::point* origin,
                         LONG columns, LONG rows, double cell_x, double cell_y, LONG bands, LONG pixel_type,
                         stelmar::spatial_reference* reference, stelmar::storage_definition* storage,
                         stelmar::raster_dataset** made);
HRESULT create_in_gdb(const std::filesystem::path& gdb, BSTR name, LONG bands, LONG pixel_type,
                      stelmar::raster_definition* definition, stelmar::raster_dataset** made);

// Writes what the view reads into a new dataset of the workspace.
HRESULT save_view(const raster_view& view, BSTR name, stelmar::workspace* target, BSTR format,
                  stelmar::dataset** saved);

} // namespace host
