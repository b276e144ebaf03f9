/*
 * Builds a mosaic dataset in a file geodatabase from a list of raster files. create_mosaic checks
 * the rule settings and makes the geodatabase when it is missing. It then opens each member
 * through facts_of to get its footprint and cell size in the first member's spatial reference, and
 * requires every later member to match the first in band count and band-1 pixel type. From those
 * facts it derives the definition, writes one catalog row per member through catalog_writer,
 * writes the definition file, and only then marks the catalog kept. If anything throws before
 * keep() succeeds, catalog_writer's destructor deletes the layer.
 */
#include "rasters/mosaics/mosaic_creation.h"

#include "datasets/catalog_path.h"
#include "datasets/defined_srs.h"
#include "datasets/gdal_errors.h"
#include "datasets/store_handle.h"
#include "rasters/band_object.h"
#include "rasters/datasets/raster_dataset_object.h"
#include "rasters/mosaics/mosaic_catalog.h"
#include "rasters/raster_creation.h"
#include "rasters/raster_store.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace host {
namespace {

// What create_mosaic needs from one member: the open store, the footprint as a one-polygon
// multipolygon, and the cell size measured along the footprint's envelope.
struct member_facts {
    std::shared_ptr<raster_store> store;
    std::unique_ptr<OGRGeometry> footprint; // in the mosaic's reference
    double cell_width = 0, cell_height = 0;
};

// Returns at once when the path is already a directory, without checking what that directory
// holds. Otherwise the name must be a .gdb name and its parent folder must exist before the
// OpenFileGDB driver creates it. The new dataset is closed right away, and later steps open it
// again through open_store.
void make_gdb(const std::filesystem::path& gdb)
{
    std::error_code error;
    if (std::filesystem::is_directory(gdb, error)) return;
    if (!is_gdb_name(gdb)) throw std::invalid_argument(gdb.string() + " does not name a file geodatabase (.gdb)");
    const std::filesystem::path parent = std::filesystem::absolute(gdb).parent_path();
    if (!std::filesystem::is_directory(parent, error))
        throw std::invalid_argument("the folder " + parent.string() + " does not exist");
    ensure_gdal_registered();
    gdal_quiet quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    // The driver is null when OpenFileGDB is not registered; that case and a failed Create end in
    // the same runtime_error.
    GDALDataset* made = driver ? driver->Create(gdb.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (made == nullptr) throw std::runtime_error(quiet.message("cannot create " + gdb.string()));
    GDALClose(GDALDataset::ToHandle(made));
}

// Builds the footprint from the member's extent as a closed ring of four corners: upper-left,
// upper-right, lower-right, lower-left. mosaic_srs is null for the first member because
// create_mosaic only sets it afterwards, so the first footprint stays in that member's own
// reference.
member_facts facts_of(const std::filesystem::path& path, const OGRSpatialReference* mosaic_srs)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !is_raster_file(path))
        throw std::invalid_argument(path.string() + " is not a raster file");
    member_facts facts;
    facts.store = raster_store::open_file(path);
    GDALDataset& data = facts.store->gdal();
    const raster_extent box = extent_of(data);
    auto ring = std::make_unique<OGRLinearRing>();
    ring->addPoint(box.xmin, box.ymax);
    ring->addPoint(box.xmax, box.ymax);
    ring->addPoint(box.xmax, box.ymin);
    ring->addPoint(box.xmin, box.ymin);
    ring->closeRings();
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRingDirectly(ring.release());
    const OGRSpatialReference* own = defined_srs(data.GetSpatialRef());
    // Reprojects only when both references are defined and differ. A member without a defined
    // reference is taken as already being in the mosaic's reference.
    if (own != nullptr && mosaic_srs != nullptr && !own->IsSame(mosaic_srs)) {
        // Adds vertices at most a sixteenth of the longer side apart, so the reprojected outline
        // can bend. For example, a 1600 by 800 extent gets a point at least every 100 units.
        polygon->segmentize(std::max(box.xmax - box.xmin, box.ymax - box.ymin) / 16);
        std::unique_ptr<OGRCoordinateTransformation> transform(OGRCreateCoordinateTransformation(own, mosaic_srs));
        if (!transform || polygon->transform(transform.get()) != OGRERR_NONE)
            throw std::invalid_argument("the footprint of " + path.string() +
                                        " cannot be put into the mosaic's spatial reference");
    }
    OGREnvelope envelope;
    polygon->getEnvelope(&envelope);
    // The cell size in the mosaic's units: the footprint's width over the
    // member's columns, its height over the rows.
    facts.cell_width = (envelope.MaxX - envelope.MinX) / std::max(1, data.GetRasterXSize());
    // std::max keeps a raster with no rows or columns from dividing by zero. For example, an
    // envelope 1000 wide over 500 columns gives cells 2 wide.
    facts.cell_height = (envelope.MaxY - envelope.MinY) / std::max(1, data.GetRasterYSize());
    // Wrapped in a multipolygon to match the catalog layer's wkbMultiPolygon geometry type.
    auto multi = std::make_unique<OGRMultiPolygon>();
    multi->addGeometryDirectly(polygon.release());
    facts.footprint = std::move(multi);
    return facts;
}

// The catalog layer, removed again when the mosaic is not completed.
class catalog_writer {
public:
    // Creates the layer with OBJECTID as its FID and Shape as its geometry column, then adds the
    // four fields that add() fills. Name holds up to 255 characters and Raster up to 1024.
    catalog_writer(std::shared_ptr<store_handle> gdb, const std::string& name, const OGRSpatialReference* srs)
        : gdb_(std::move(gdb)), name_(name)
    {
        GDALDataset& data = gdb_->for_update();
        gdal_quiet quiet;
        char** options = nullptr;
        options = CSLSetNameValue(options, "FID", "OBJECTID");
        options = CSLSetNameValue(options, "GEOMETRY_NAME", "Shape");
        std::optional<OGRSpatialReference> reference;
        if (srs != nullptr) reference.emplace(*srs);
        layer_ = data.CreateLayer(name.c_str(), reference ? &*reference : nullptr, wkbMultiPolygon, options);
        CSLDestroy(options);
        // Called before the null check, so the handle is told of a change whether or not
        // CreateLayer succeeded.
        gdb_->catalog_changed();
        if (layer_ == nullptr) throw std::runtime_error(quiet.message("cannot create the catalog " + name));
        OGRFieldDefn item_name("Name", OFTString);
        item_name.SetWidth(255);
        OGRFieldDefn raster("Raster", OFTString);
        raster.SetWidth(1024);
        OGRFieldDefn order("ItemOrder", OFTInteger);
        OGRFieldDefn cell("CellSize", OFTReal);
        for (OGRFieldDefn* field : {&item_name, &raster, &order, &cell})
            if (layer_->CreateField(field) != OGRERR_NONE)
                throw std::runtime_error(quiet.message("cannot create the catalog " + name));
    }
    // Unless keep() has succeeded, finds the layer's index by comparing pointers, because
    // DeleteLayer takes an index, and deletes it. All exceptions are swallowed because this runs
    // while the creation's own failure is unwinding.
    ~catalog_writer()
    {
        if (kept_ || layer_ == nullptr) return;
        try {
            GDALDataset& data = gdb_->for_update();
            gdal_quiet quiet;
            for (int i = 0; i < data.GetLayerCount(); ++i)
                if (data.GetLayer(i) == layer_) {
                    data.DeleteLayer(i);
                    break;
                }
            gdb_->catalog_changed();
        } catch (...) {
            // The failure that ends the creation is the one reported.
        }
    }
    catalog_writer(const catalog_writer&) = delete;
    catalog_writer& operator=(const catalog_writer&) = delete;

    // Writes one catalog row. SetGeometry copies the shape into the feature, so the member's
    // footprint stays owned by member_facts.
    void add(const std::string& name, const std::string& raster, int order, double cell, const OGRGeometry& shape)
    {
        gdal_quiet quiet;
        OGRFeature row(layer_->GetLayerDefn());
        row.SetField("Name", name.c_str());
        row.SetField("Raster", raster.c_str());
        row.SetField("ItemOrder", order);
        row.SetField("CellSize", cell);
        row.SetGeometry(&shape);
        if (layer_->CreateFeature(&row) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot store the catalog row of " + name));
    }
    // Flushes the layer before setting kept_. If the flush fails, kept_ stays false and the
    // destructor deletes the layer.
    void keep()
    {
        gdal_quiet quiet;
        if (layer_->SyncToDisk() != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot store the catalog " + name_));
        kept_ = true;
    }

private:
    std::shared_ptr<store_handle> gdb_;
    std::string name_;
    OGRLayer* layer_ = nullptr;
    bool kept_ = false;
};

} // namespace

void create_mosaic(const new_mosaic& spec)
{
    if (spec.members.empty()) throw std::invalid_argument("a mosaic needs at least one raster");
    if (!is_mosaic_method(spec.rule.method)) throw std::invalid_argument("mosaic methods are 0 to 7");
    if (!is_mosaic_operator(spec.rule.operator_code)) throw std::invalid_argument("mosaic operators are 1 to 7 and 64");
    make_gdb(spec.gdb);
    // The same rules as for a geodatabase raster: the name is free and fits.
    check_gdb_raster_name(spec.gdb, spec.name);

    std::vector<member_facts> members;
    // Null until the first member has been opened. As a result, the first footprint stays in its
    // own reference, and every later footprint is put into the first member's reference.
    const OGRSpatialReference* srs = nullptr;
    LONG pixel_type = 0;
    int bands = 0;
    for (const std::filesystem::path& path : spec.members) {
        members.push_back(facts_of(path, srs));
        raster_store& store = *members.back().store;
        const int count = store.band_count();
        // Only band 1's pixel type is compared. A bandless raster gets -1: as the first member it
        // is refused below, and as a later member its count differs from the first's.
        const LONG type = count > 0 ? band_pixel_type({members.back().store, 1, nullptr}) : -1;
        if (members.size() == 1) {
            srs = defined_srs(store.gdal().GetSpatialRef());
            bands = count;
            pixel_type = type;
            if (bands < 1) throw std::invalid_argument(path.string() + " has no bands");
        } else if (count != bands || type != pixel_type) {
            throw std::invalid_argument(path.string() + " has " + std::to_string(count) + " bands of pixel type " +
                                        std::to_string(type) + "; the mosaic's members have " + std::to_string(bands) +
                                        " of pixel type " + std::to_string(pixel_type));
        }
    }

    mosaic_definition definition;
    definition.catalog = spec.name;
    if (srs != nullptr) {
        char* wkt = nullptr;
        srs->exportToWkt(&wkt);
        definition.srs_wkt = wkt ? wkt : "";
        CPLFree(wkt);
    }
    definition.bands = bands;
    definition.pixel_type = pixel_type;
    // The finest cells in each axis, so that no member's rows or columns
    // fall between the mosaic's.
    definition.cell_width = std::ranges::min_element(members, {}, &member_facts::cell_width)->cell_width;
    // For example, members with cells 2 by 2 and 0.5 by 3 give a mosaic cell of 0.5 by 2, so the
    // two axes can come from different members.
    definition.cell_height = std::ranges::min_element(members, {}, &member_facts::cell_height)->cell_height;
    // The negated comparisons also refuse NaN as well as zero.
    if (!(definition.cell_width > 0) || !(definition.cell_height > 0))
        throw std::invalid_argument("the mosaic's members have no cell size");
    // A NoData given in the spec wins; otherwise band 1 of the first member supplies it, which may
    // be none.
    definition.nodata = spec.nodata ? spec.nodata : band_nodata({members.front().store, 1, nullptr});
    definition.rule = spec.rule;
    definition.function_description = "Mosaics the " + std::to_string(members.size()) +
                                      " rasters of the catalog " + spec.name + " by its mosaic rule";

    // The definition's folder is made before the catalog exists, so a failure here leaves no layer
    // to undo.
    const std::filesystem::path file = mosaic_definition_path(spec.gdb, spec.name);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw std::runtime_error("cannot make " + file.parent_path().string() + ": " + error.message());

    // From here on, any throw deletes the catalog layer through its destructor, until keep()
    // succeeds.
    catalog_writer catalog(open_store(spec.gdb, store_kind::file_gdb), spec.name, srs);
    // ItemOrder follows the order of spec.members starting at 1, and Name is the file stem. Two
    // members with the same stem therefore get the same Name.
    for (std::size_t i = 0; i < members.size(); ++i)
        catalog.add(spec.members[i].stem().string(), item_path_text(spec.gdb, spec.members[i]), int(i) + 1,
                    members[i].cell_width, *members[i].footprint);
    // The definition is written before keep(), so a failure while writing it still deletes the
    // catalog. If keep() itself fails, the file just written is removed and the error is rethrown.
    write_mosaic_definition(file, definition);
    try {
        catalog.keep();
    } catch (...) {
        std::filesystem::remove(file, error);
        throw;
    }
}

} // namespace host
