/*
 * Opens a mosaic dataset from its geodatabase: the constructor reads the definition, parses its
 * spatial reference, merges the catalog footprints into a grid of the definition's cell size and
 * lays out bands without cells over that grid. member then opens each member raster on its first
 * request and keeps it in members_ for later reads.
 */
#include "rasters/mosaics/mosaic_source.h"

#include "datasets/gdal_errors.h"
#include "datasets/store_handle.h"
#include "rasters/pixel_types.h"

#include <gdal_priv.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace host {
namespace {

// Whole cells covering the footprints, from their upper-left corner; one
// cell at the origin without any. The cell size comes from the definition:
// one so small that a side would not count in an int is refused.
raster_grid grid_over(const OGREnvelope& footprints, bool any, const mosaic_definition& definition,
                      const std::string& name)
{
    const double width = definition.cell_width, height = definition.cell_height;
    if (!any) return {1, 1, 0, -height, width, 0};
    const auto cells = [&](double length, double cell) {
        // Subtracting 1e-6 keeps floating-point noise from adding a cell: a 90-wide footprint at
        // cell 30 gives 3 columns, while 100 gives ceil(3.333) = 4 and xmax = xmin + 120. A
        // zero-wide footprint gives 0, raised to 1 by max; a NaN count fails the negated test and
        // throws.
        const double count = std::ceil(length / cell - 1e-6);
        if (!(count <= double(std::numeric_limits<int>::max())))
            throw std::runtime_error("the mosaic " + name + " has more cells a side than a raster holds");
        return std::max(1, int(count));
    };
    raster_grid grid;
    grid.columns = cells(footprints.MaxX - footprints.MinX, width);
    grid.rows = cells(footprints.MaxY - footprints.MinY, height);
    grid.xmin = footprints.MinX;
    grid.ymax = footprints.MaxY;
    grid.xmax = grid.xmin + grid.columns * width;
    grid.ymin = grid.ymax - grid.rows * height;
    return grid;
}

// A VRT without sources in GDAL's memory files, removed once opened: GDAL
// keeps what it read, and every cell reads as NoData.
std::shared_ptr<raster_store> grid_bands(const mosaic_definition& definition, const raster_grid& grid,
                                         const OGRSpatialReference* srs)
{
    static std::atomic<unsigned> made{0};
    // The counter makes each grid's path distinct, so two mosaics whose catalogs share a name do
    // not share a memory file.
    const std::string path = "/vsimem/plexcore-mosaics/" + std::to_string(made++) + "/" + definition.catalog + ".vrt";
    gdal_quiet quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("VRT");
    GDALDataset* vrt = driver ? driver->Create(path.c_str(), grid.columns, grid.rows, definition.bands,
                                               storage_type(definition.pixel_type), nullptr)
                              : nullptr;
    if (vrt == nullptr) throw std::runtime_error(quiet.message("cannot lay out the mosaic's grid"));
    double transform[6];
    grid.geotransform(transform);
    vrt->SetGeoTransform(transform);
    if (srs) vrt->SetSpatialRef(srs);
    const auto option = storage_option(definition.pixel_type);
    for (int b = 1; b <= definition.bands; ++b) {
        GDALRasterBand* band = vrt->GetRasterBand(b);
        if (definition.nodata) band->SetNoDataValue(*definition.nodata);
        if (option) {
            // storage_option yields KEY=VALUE text such as NBITS=4, split here at the equals sign
            // into an IMAGE_STRUCTURE metadata item.
            const auto equals = option->find('=');
            band->SetMetadataItem(option->substr(0, equals).c_str(), option->substr(equals + 1).c_str(),
                                  "IMAGE_STRUCTURE");
        }
    }
    // Closing writes the VRT out to its memory file, which must happen before open_file reads it
    // back.
    GDALClose(GDALDataset::ToHandle(vrt));
    auto store = raster_store::open_file(path);
    VSIUnlink(path.c_str());
    return store;
}

} // namespace

mosaic_source::mosaic_source(std::shared_ptr<store_handle> gdb, std::string name)
    : gdb_(std::move(gdb)), name_(std::move(name)),
      definition_(read_mosaic_definition(mosaic_definition_path(gdb_->path(), name_)))
{
    if (!definition_.srs_wkt.empty()) {
        srs_.emplace();
        // Set before the import so coordinates keep x, y order whatever axis order the WKT's
        // authority declares, matching the grid's geotransform.
        srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (srs_->importFromWkt(definition_.srs_wkt.c_str()) != OGRERR_NONE)
            throw std::runtime_error("the mosaic " + name_ + " records a spatial reference GDAL does not read");
    }
    OGREnvelope footprints;
    bool any = false;
    // Only std::runtime_error is caught; a catalog with no items leaves any false and so the
    // one-cell grid.
    try {
        for (const mosaic_item& item : read_mosaic_items(gdb_, definition_, "", std::nullopt)) {
            footprints.Merge(item.footprint);
            any = true;
        }
    } catch (const std::runtime_error&) {
        // A mosaic whose catalog is gone still opens, to be deleted; its
        // function is not valid.
    }
    grid_ = grid_over(footprints, any, definition_, name_);
    bands_ = grid_bands(definition_, grid_, srs());
}

std::shared_ptr<raster_store> mosaic_source::member(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("the mosaic's member " + path.string() + " is missing");
    // A missing file throws before a slot is made. operator[] inserts an empty slot first, so if
    // open_file throws the slot stays null and the next call tries again; once opened, every later
    // call returns the same store.
    auto& slot = members_[path];
    if (!slot) slot = raster_store::open_file(path);
    return slot;
}

} // namespace host
