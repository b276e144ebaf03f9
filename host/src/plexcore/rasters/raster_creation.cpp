/*
 * Creates raster datasets in three ways: a file in a folder by the host's format name, a GeoTIFF
 * in a file geodatabase's raster folder, and a save-as copy of what a raster view reads.
 * create_raster_file checks the spec and looks up the driver. When the driver has Create it makes
 * the file directly; when it only has CreateCopy it makes a temporary GeoTIFF, which the store
 * copies to the real path. create_in_folder and create_in_gdb build a new_raster or a pending plan
 * from their arguments inside guarded, and hand the store to open_raster_dataset. save_view makes
 * the dataset, then copies cells, band metadata and the colour map, and flushes before it keeps
 * the files.
 */
#include "rasters/raster_creation.h"

#include "datasets/defined_srs.h"
#include "datasets/gdal_errors.h"
#include "datasets/object_support.h"
#include "datasets/store_handle.h"
#include "datasets/text_out.h"
#include "datasets/workspace_object.h"
#include "rasters/colormap_object.h"
#include "rasters/creation_definitions.h"
#include "rasters/band_metadata_copy.h"
#include "rasters/datasets/raster_dataset_object.h"
#include "rasters/format_writability.h"
#include "rasters/format_capability.h"
#include "rasters/new_raster_files.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_copy.h"
#include "rasters/raster_view.h"
#include "spatial_reference/spatial_reference_object.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace host {
namespace {

// A GDAL driver name, whether the file is tiled (set only for CACHE), and one extra creation
// option, or null when there is none.
struct format_driver {
    std::string driver;
    bool tiled = false;
    const char* option = nullptr;
};

// The host's format names and the GDAL drivers that store them. GRID and
// CACHE have no GDAL writer: both are GeoTIFFs (CACHE tiled).
format_driver driver_for(const std::string& format)
{
    if (format == "TIFF" || format == "GRID") return {"GTiff"};
    if (format == "CACHE") return {"GTiff", true};
    if (format == "IMAGINE Image") return {"HFA"};
    if (format == "JPEG2000") return {"JP2OpenJPEG"};
    // MRF's default PNG packing takes 8- and 16-bit cells only.
    if (format == "MRF") return {"MRF", false, "COMPRESS=DEFLATE"};
    // Any other host name is used unchanged as the GDAL driver name, so "PNG" looks up GDAL's PNG
    // driver; a name GDAL lacks fails later, at GetDriverByName in create_raster_file.
    return {format};
}

// A name no other call uses: the pid keeps processes that share the temp directory apart, and the
// atomic counter keeps threads apart, e.g. the third call in process 4120 gives
// plexcore-shadow-4120-3.tif.
std::filesystem::path shadow_path()
{
    static std::atomic<unsigned> counter{0};
    return std::filesystem::temp_directory_path() /
           ("plexcore-shadow-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tif");
}

// Makes `path` with `driver` (which has Create), with the grid and settings.
void make_file(GDALDriver& driver, const std::filesystem::path& path, const new_raster& spec,
               const format_driver& target)
{
    const bool tiled = target.tiled;
    CPLStringList options;
    if (target.option != nullptr) options.AddString(target.option);
    // For pixel types stored in a wider GDAL type, the option that narrows them (NBITS=n or
    // PIXELTYPE=SIGNEDBYTE).
    if (auto option = storage_option(spec.pixel_type)) options.AddString(option->c_str());
    // Square blocks of tile_size: 128 by default, or the storage definition's tile width, never
    // below 16.
    if (tiled) {
        options.AddString("TILED=YES");
        options.SetNameValue("BLOCKXSIZE", std::to_string(spec.tile_size).c_str());
        options.SetNameValue("BLOCKYSIZE", std::to_string(spec.tile_size).c_str());
    }
    gdal_quiet quiet;
    // The file is created with storage_type, so e.g. 1-bit cells are stored as Byte together with
    // the NBITS option added above.
    GDALDataset* made = driver.Create(path.c_str(), spec.grid.columns, spec.grid.rows, spec.bands,
                                      storage_type(spec.pixel_type), options.List());
    if (made == nullptr) throw std::runtime_error(quiet.message("cannot create " + path.string()));
    double transform[6];
    // The grid's bounds become GDAL's six-value affine transform, which locates the file's cells
    // in space.
    spec.grid.geotransform(transform);
    made->SetGeoTransform(transform);
    if (spec.srs != nullptr) made->SetSpatialRef(spec.srs);
    // At creation: MRF takes NoData then only.
    if (spec.nodata)
        for (int b = 1; b <= spec.bands; ++b) made->GetRasterBand(b)->SetNoDataValue(*spec.nodata);
    // Errors are reset just before the close so that only failures raised while closing count; a
    // driver can fail to write at close even though Create succeeded.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(made));
    if (CPLGetLastErrorType() >= CE_Failure) throw std::runtime_error(quiet.message("cannot create " + path.string()));
}

// BSTR names and formats become UTF-8; text that does not convert is refused as an invalid
// argument.
std::string text_of(BSTR text)
{
    auto utf8 = utf8_of(text);
    if (!utf8) throw std::invalid_argument("the name is not valid text");
    return *utf8;
}

// Runs before any file is made, so a bad spec leaves nothing on disk.
void check_spec(const new_raster& spec)
{
    if (spec.grid.columns <= 0 || spec.grid.rows <= 0)
        throw std::invalid_argument("a raster needs at least one row and one column");
    if (spec.bands <= 0) throw std::invalid_argument("a raster needs at least one band");
    if (!is_pixel_type(spec.pixel_type)) throw std::invalid_argument("pixel types are 0 to 14");
    // Written as !(max > min) so that NaN bounds, which compare false, are refused along with
    // empty and inverted extents.
    if (!(spec.grid.xmax > spec.grid.xmin) || !(spec.grid.ymax > spec.grid.ymin))
        throw std::invalid_argument("a raster needs positive cell sizes");
}

// What a save of `view` makes: its grid, band count, pixel type and
// reference.
new_raster copy_spec(const raster_view& view, std::string format)
{
    // tile_size keeps its default of 128, since a save takes no storage definition.
    new_raster spec;
    spec.grid = view.grid;
    spec.bands = int(view.bands.size());
    spec.pixel_type = view.effective_pixel_type();
    spec.srs = defined_srs(ogr_spatial_reference(view.reference));
    spec.nodata = view.effective_nodata();
    spec.format = std::move(format);
    return spec;
}

// A view over every band of the new dataset, on its own grid and in its own
// reference: a driver may store the reference under other names (IMAGINE
// gives ESRI's), which a view in the source's reference would take for
// another one and refuse to write through.
raster_view writable_view(const std::shared_ptr<raster_store>& store, const new_raster& spec)
{
    // extent_put marks the grid as given, and pixel_type is the spec's, so cells written through
    // the view are converted into the new file's type.
    raster_view copy;
    copy.grid = grid_of(store->gdal());
    copy.extent_put = true;
    if (FAILED(reference_for(store->gdal().GetSpatialRef(), &copy.reference)))
        throw std::runtime_error("cannot read the spatial reference of " + store->catalog_path().string());
    copy.pixel_type = spec.pixel_type;
    // Bands are numbered from 1, as GDAL numbers them.
    for (int b = 1; b <= spec.bands; ++b) copy.bands.push_back({store, b, nullptr});
    return copy;
}

// The view's colour map, else its first band's colour table.
void copy_colormap(const raster_view& view, GDALDataset& written)
{
    // A colour map set on the view wins over the source band's table.
    CComPtr<stelmar::colormap> colors;
    if (view.colors) colors = view.colors;
    else if (!view.bands.front().store->pending()) {
        const band_ref& first = view.bands.front();
        if (const GDALColorTable* table = first.store->band(first.number).GetColorTable())
            make_colormap(*table, &colors);
    }
    if (auto table = color_table_of(colors)) {
        gdal_quiet quiet;
        // Only band 1 of the new dataset gets the table.
        written.GetRasterBand(1)->SetColorTable(&*table);
    }
}

} // namespace

// Order matters: the spec is checked and an existing path refused before any driver work, so a
// failing request leaves nothing behind.
std::shared_ptr<raster_store> create_raster_file(const std::filesystem::path& path, const new_raster& spec)
{
    check_spec(spec);
    std::error_code error;
    // An error while checking existence counts as not existing.
    if (std::filesystem::exists(path, error)) throw std::runtime_error(path.string() + " already exists");
    ensure_gdal_registered();
    const format_driver target = driver_for(spec.format);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(target.driver.c_str());
    // The driver must do rasters and either Create or CreateCopy; a driver with neither is refused
    // before any file is made.
    if (driver == nullptr || driver->GetMetadataItem(GDAL_DCAP_RASTER) == nullptr)
        throw std::runtime_error("GDAL has no driver for the raster format " + spec.format);
    const bool creates = driver->GetMetadataItem(GDAL_DCAP_CREATE) != nullptr;
    if (!creates && driver->GetMetadataItem(GDAL_DCAP_CREATECOPY) == nullptr)
        throw std::runtime_error("GDAL cannot write the raster format " + spec.format);
    // Refuses a pixel type, band count or NoData that the format cannot hold, before any file is
    // made.
    check_format_holds(spec.format, *driver, spec.pixel_type, spec.bands, spec.nodata.has_value());
    // Files made from here on are taken back unless keep is reached.
    new_raster_files made(path);
    std::shared_ptr<raster_store> store;
    if (creates) {
        make_file(*driver, path, spec, target);
        // nullopt: the file is the dataset itself, and no copy is published.
        store = raster_store::adopt_file(path, std::nullopt);
    } else {
        const std::filesystem::path shadow = shadow_path();
        // The shadow is a plain untiled GeoTIFF: the target's tiling and extra option apply only
        // to drivers that create directly.
        make_file(*GetGDALDriverManager()->GetDriverByName("GTiff"), shadow, spec, format_driver{"GTiff"});
        try {
            // adopt_file publishes at once, so the target file exists once this returns; the store
            // owns the shadow from then on and removes it when it is destroyed.
            store = raster_store::adopt_file(shadow, std::pair{path, target.driver});
        } catch (...) {
            // If adoption fails, nothing else would remove the shadow.
            std::filesystem::remove(shadow, error);
            throw;
        }
    }
    made.keep();
    return store;
}

// Refuses an empty name, one longer than 128 characters, and one containing a slash, a backslash
// or a dot.
void check_gdb_raster_name(const std::filesystem::path& gdb, const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos || name.size() > 128)
        throw std::invalid_argument("\"" + name + "\" is not a valid raster name");
    auto store = open_store(gdb, store_kind::file_gdb);
    // A name counts as taken when a table or feature class, a feature dataset, or a raster already
    // has it; raster names are matched without regard to case.
    const bool taken = store->find_layer(name) != nullptr || store->find_feature_dataset(name).has_value() ||
                       raster_store::open_gdb_raster(gdb, name) != nullptr;
    if (taken) throw std::runtime_error(name + " already exists in " + gdb.string());
}

std::shared_ptr<raster_store> create_gdb_raster(const std::filesystem::path& gdb, const std::string& name,
                                                const new_raster& spec)
{
    check_gdb_raster_name(gdb, name);
    std::error_code error;
    // The geodatabase's rasters folder is made on first use; create_directories succeeds when it
    // already exists.
    std::filesystem::create_directories(gdb_raster_folder(gdb), error);
    if (error) throw std::runtime_error("cannot make " + gdb_raster_folder(gdb).string() + ": " + error.message());
    new_raster tiff = spec;
    // Geodatabase rasters are always GeoTIFFs, whatever format the caller asked for.
    tiff.format = "TIFF";
    const std::filesystem::path file = gdb_raster_folder(gdb) / (name + ".tif");
    // The returned store is dropped, which flushes and releases it; reopening by name gives a
    // store marked as inside the geodatabase, whose catalog path is gdb/name and not the .tif
    // file.
    create_raster_file(file, tiff);
    return raster_store::open_gdb_raster(gdb, name);
}

HRESULT create_in_folder(const std::filesystem::path& folder, BSTR name, BSTR format, stelmar::point* origin,
                         LONG columns, LONG rows, double cell_x, double cell_y, LONG bands, LONG pixel_type,
                         stelmar::spatial_reference* reference, stelmar::storage_definition* storage,
                         stelmar::raster_dataset** made)
{
    // The out pointer is cleared before any work, so every failure leaves it null.
    if (made == nullptr) return E_POINTER;
    *made = nullptr;
    return guarded([&] {
        double x = 0, y = 0;
        if (!coords_of(origin, x, y)) return report_failure(E_INVALIDARG, u"the origin has no coordinates");
        new_raster spec;
        spec.format = text_of(format);
        // Bounds from the origin and the cell sizes: 100 columns of 30 from x = 500000 give xmax =
        // 503000; a negative cell size gives max < min, which check_spec refuses.
        spec.grid = {columns, rows, x, y, x + columns * cell_x, y + rows * cell_y};
        spec.bands = bands;
        spec.pixel_type = pixel_type;
        spec.srs = ogr_spatial_reference(reference);
        // Only CACHE files are tiled, so only they use this size.
        if (storage != nullptr) spec.tile_size = std::max<LONG>(settings_of(storage).tile_width, 16);
        const std::string file = text_of(name);
        // Only '/' is refused here, so the file stays directly inside the folder.
        if (file.empty() || file.find('/') != std::string::npos)
            return report_failure(E_INVALIDARG, "\"" + file + "\" is not a file name");
        // A new raster is made to be written: a format that refuses writes
        // is refused before its file is made.
        check_format_writable(spec.format, driver_for(spec.format).driver);
        // The name is joined to the folder, so the file is made in that folder.
        auto store = create_raster_file(folder / file, spec);
        return open_raster_dataset(std::move(store), winc::iid_of<stelmar::raster_dataset>(),
                                   reinterpret_cast<void**>(made));
    });
}

HRESULT create_in_gdb(const std::filesystem::path& gdb, BSTR name, LONG bands, LONG pixel_type,
                      stelmar::raster_definition* definition, stelmar::raster_dataset** made)
{
    if (made == nullptr) return E_POINTER;
    *made = nullptr;
    return guarded([&] {
        const std::string text = text_of(name);
        check_gdb_raster_name(gdb, text);
        if (bands <= 0) return report_failure(E_INVALIDARG, u"a raster needs at least one band");
        if (!is_pixel_type(pixel_type)) return report_failure(E_INVALIDARG, u"pixel types are 0 to 14");
        // The raster gets no file here: its cells are stored only once the store is given a size
        // and a transform through store_pending.
        pending_raster plan;
        plan.bands = bands;
        plan.pixel_type = pixel_type;
        // A definition without a usable reference leaves the plan without one.
        if (const OGRSpatialReference* srs = ogr_spatial_reference(reference_of(definition))) plan.srs = *srs;
        auto store = raster_store::pending_gdb_raster(gdb, text, std::move(plan));
        return open_raster_dataset(std::move(store), winc::iid_of<stelmar::raster_dataset>(),
                                   reinterpret_cast<void**>(made));
    });
}

HRESULT save_view(const raster_view& view, BSTR name, stelmar::workspace* target, BSTR format,
                  stelmar::dataset** saved)
{
    const std::shared_ptr<store_handle> workspace = store_of_workspace(target);
    // The workspace must map to a store handle.
    if (!workspace) return report_failure(E_INVALIDARG, u"rasters are saved into a folder or a file geodatabase");
    if (view.bands.empty()) return report_failure(E_INVALIDARG, u"a raster without bands has nothing to save");
    const bool in_folder = workspace->kind() == store_kind::folder;
    if (!in_folder && workspace->kind() != store_kind::file_gdb)
        return report_failure(E_INVALIDARG, u"GeoPackages hold no rasters");
    // For a geodatabase the format named here is not used: create_gdb_raster always writes TIFF.
    const new_raster spec = copy_spec(view, text_of(format));
    const std::string file = text_of(name);
    // In a geodatabase the file is gdb/rasters/<name>.tif.
    const std::filesystem::path path =
        in_folder ? workspace->path() / file : gdb_raster_folder(workspace->path()) / (file + ".tif");

    // Everything below is taken back when a step fails.
    new_raster_files made(path);
    std::shared_ptr<raster_store> store =
        in_folder ? create_raster_file(path, spec) : create_gdb_raster(workspace->path(), file, spec);
    // The store is watched as well, so a failing step removes what the store made too, such as a
    // published copy.
    made.watch(store);
    // Cells go tile by tile through a view of the new file, never as the whole raster at once.
    copy_view_cells(view, writable_view(store, spec));
    // Metadata and the colour map are written after the cells, on the dataset opened for update.
    GDALDataset& written = store->for_update();
    copy_band_metadata(view, written);
    copy_colormap(view, written);
    // Writes everything out and, for copy-only formats, publishes the final file before keep ends
    // the rollback.
    store->flush();
    made.keep();
    return open_raster_dataset(std::move(store), winc::iid_of<stelmar::dataset>(), reinterpret_cast<void**>(saved));
}

} // namespace host
