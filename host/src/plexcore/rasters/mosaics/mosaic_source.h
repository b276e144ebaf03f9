// What the objects of one opened mosaic dataset share: its geodatabase, its
// definition, its grid, the stand-in bands that carry the grid, and the
// member rasters opened so far.
#pragma once

#include "rasters/mosaics/mosaic_catalog.h"
#include "rasters/mosaics/mosaic_definition.h"
#include "rasters/raster_store.h"
#include "rasters/raster_support.h"

#include <ogr_spatialref.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace host {

class store_handle;

class mosaic_source {
public:
    // Throws std::runtime_error when the definition does not read.
    mosaic_source(std::shared_ptr<store_handle> gdb, std::string name);

    const std::string& name() const { return name_; }
    const std::shared_ptr<store_handle>& gdb() const { return gdb_; }
    const mosaic_definition& definition() const { return definition_; }
    // Null without a spatial reference.
    const OGRSpatialReference* srs() const { return srs_ ? &*srs_ : nullptr; }
    // Whole cells of the finest member's size holding the union of the
    // footprints when opened, from its upper-left corner: the mosaic's
    // extent too, so that its rasters' cells are the grid's.
    const raster_grid& grid() const { return grid_; }
    // Bands of the mosaic's grid, band count, pixel type and NoData, without
    // cells: what the dataset's bands and the rasters over them describe.
    const std::shared_ptr<raster_store>& bands() const { return bands_; }

    // The member at `path`, opened once; throws std::runtime_error when the
    // file is gone or does not open.
    std::shared_ptr<raster_store> member(const std::filesystem::path& path);

private:
    std::shared_ptr<store_handle> gdb_;
    std::string name_;
    mosaic_definition definition_;
    std::optional<OGRSpatialReference> srs_;
    raster_grid grid_;
    std::shared_ptr<raster_store> bands_;
    std::map<std::filesystem::path, std::shared_ptr<raster_store>> members_;
};

} // namespace host
