/*
 * Wraps one raster dataset kept as a file, or as a GeoTIFF in a geodatabase's rasters folder,
 * around a handle from open_store. A store is in one of three states. It is open, with a handle.
 * It is pending, with a plan and no file until store_pending makes one. Or it is published, where
 * file_ is a shadow GeoTIFF that publish copies to the published path with CreateCopy, once on
 * adoption and again on each flush. After remove, gdal() throws. The destructor flushes any store
 * that is neither removed nor pending, and deletes a shadow.
 */
#include "rasters/raster_store.h"

#include "datasets/gdal_errors.h"
#include "datasets/text_out.h"
#include "rasters/format_capability.h"
#include "rasters/pixel_types.h"

#include <gdal_priv.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Geodatabase rasters are GeoTIFFs kept in the geodatabase's "rasters" folder.
std::filesystem::path gdb_raster_folder(const std::filesystem::path& gdb) { return gdb / "rasters"; }

std::vector<std::string> gdb_raster_names(const std::filesystem::path& gdb)
{
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable folder sets the error code and gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(gdb_raster_folder(gdb), error)) {
        std::error_code status_error;
        // The extension compare is case-sensitive: only ".tif" files are listed.
        if (entry.is_regular_file(status_error) && entry.path().extension() == ".tif")
            names.push_back(entry.path().stem().string());
    }
    return names;
}

raster_store::raster_store(std::filesystem::path file, std::string name, bool in_gdb)
    : file_(std::move(file)), name_(std::move(name)), in_gdb_(in_gdb)
{
}

raster_store::~raster_store()
{
    try {
        // Flushing also publishes a shadow, so the published file matches the last writes.
        if (!removed_ && !pending()) flush();
    } catch (...) {
        // Nothing can report at the last release.
    }
    // The handle is released first, so the shadow is closed before its files are removed.
    handle_.reset();
    if (published_as_) {
        std::error_code error;
        std::filesystem::remove(file_, error);
        std::filesystem::remove(file_.string() + ".aux.xml", error);
    }
}

std::shared_ptr<raster_store> raster_store::open_file(const std::filesystem::path& path)
{
    auto store = std::make_shared<raster_store>(path, path.filename().string(), false);
    store->handle_ = open_store(path, store_kind::raster_file);
    return store;
}

std::shared_ptr<raster_store> raster_store::open_gdb_raster(const std::filesystem::path& gdb, const std::string& name)
{
    for (const std::string& stored : gdb_raster_names(gdb)) {
        // Names match without regard to case, but the store keeps the stored name's own case.
        if (!same_name(stored, name)) continue;
        const std::filesystem::path file = gdb_raster_folder(gdb) / (stored + ".tif");
        auto store = std::make_shared<raster_store>(file, stored, true);
        store->handle_ = open_store(file, store_kind::raster_file);
        return store;
    }
    return nullptr;
}

std::shared_ptr<raster_store> raster_store::adopt_file(
    const std::filesystem::path& path, std::optional<std::pair<std::filesystem::path, std::string>> published_as)
{
    // A published store reports the target's file name, not the shadow's.
    const std::string name = published_as ? published_as->first.filename().string() : path.filename().string();
    auto store = std::make_shared<raster_store>(path, name, false);
    store->published_as_ = std::move(published_as);
    store->handle_ = open_store(path, store_kind::raster_file);
    // Publishing right away makes the target file exist as soon as the store does.
    if (store->published_as_) store->publish();
    return store;
}

std::shared_ptr<raster_store> raster_store::pending_gdb_raster(const std::filesystem::path& gdb,
                                                               const std::string& name, pending_raster plan)
{
    auto store = std::make_shared<raster_store>(gdb_raster_folder(gdb) / (name + ".tif"), name, true);
    // One NoData slot per band; a negative band count gives none.
    plan.nodata.resize(std::max(plan.bands, 0));
    store->plan_ = std::move(plan);
    return store;
}

std::filesystem::path raster_store::catalog_path() const
{
    if (published_as_) return published_as_->first;
    // In a geodatabase the catalog path drops rasters/<name>.tif: /d/x.gdb/rasters/elev.tif gives
    // /d/x.gdb/elev.
    if (in_gdb_) return file_.parent_path().parent_path() / name_;
    return file_;
}

GDALDataset& raster_store::gdal() const
{
    // Removal is checked before the missing handle, so a removed store says it no longer exists,
    // not that it has no cells.
    if (removed_ || (handle_ && handle_->removed())) throw std::runtime_error(catalog_path().string() + " no longer exists");
    if (!handle_) throw std::runtime_error(catalog_path().string() + " has no cells yet: give it a size and an extent");
    return *handle_->gdal();
}

GDALDataset& raster_store::for_update()
{
    // Called only for its checks, so a removed or pending store throws before update is asked for.
    gdal();
    return handle_->for_update();
}

// A pending store counts as writable, since its file has yet to be made.
bool raster_store::writable() const { return pending() || (handle_ && !removed_ && handle_->writable()); }

int raster_store::band_count() const
{
    // A pending store answers from its plan, without a file.
    if (plan_) return plan_->bands;
    return gdal().GetRasterCount();
}

GDALRasterBand& raster_store::band(int number) const
{
    GDALDataset& dataset = gdal();
    if (number < 1 || number > dataset.GetRasterCount())
        throw std::runtime_error("band " + std::to_string(number) + " is not a band of " + catalog_path().string());
    return *dataset.GetRasterBand(number);
}

// Makes a pending raster's file from its plan with the given size and transform, reopens it and
// drops the plan; later calls do nothing.
void raster_store::store_pending(int columns, int rows, const double geotransform[6])
{
    if (!plan_) return;
    if (columns <= 0 || rows <= 0) throw std::runtime_error("a raster needs at least one row and one column");
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error) throw std::runtime_error("cannot make " + file_.parent_path().string() + ": " + error.message());
    ensure_gdal_registered();
    gdal_quiet quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    CPLStringList options;
    if (auto option = storage_option(plan_->pixel_type)) options.AddString(option->c_str());
    GDALDataset* made = driver->Create(file_.c_str(), columns, rows, plan_->bands, storage_type(plan_->pixel_type),
                                       options.List());
    if (made == nullptr) throw std::runtime_error(quiet.message("cannot store " + catalog_path().string()));
    made->SetGeoTransform(const_cast<double*>(geotransform));
    if (plan_->srs) made->SetSpatialRef(&*plan_->srs);
    for (int b = 0; b < plan_->bands; ++b)
        if (plan_->nodata[b]) made->GetRasterBand(b + 1)->SetNoDataValue(*plan_->nodata[b]);
    GDALClose(GDALDataset::ToHandle(made));
    handle_ = open_store(file_, store_kind::raster_file);
    plan_.reset();
}

void raster_store::plan_nodata(int band, double value)
{
    // Values for band numbers outside 1 to the band count, or given once the file exists, are
    // ignored.
    if (plan_ && band >= 1 && band <= plan_->bands) plan_->nodata[band - 1] = value;
}

void raster_store::flush()
{
    // A store without a handle, or one that was removed, has nothing to write.
    if (!handle_ || removed_ || handle_->removed()) return;
    gdal_quiet quiet;
    handle_->close_update();
    if (published_as_) publish();
}

void raster_store::publish()
{
    gdal_quiet quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(published_as_->second.c_str());
    if (driver == nullptr) throw std::runtime_error("GDAL has no driver " + published_as_->second);
    // JPEG 2000 is written reversibly, so its cells are the ones written.
    CPLStringList options;
    if (published_as_->second == "JP2OpenJPEG") {
        options.AddString("REVERSIBLE=YES");
        options.AddString("QUALITY=100");
    }
    GDALDataset* copy = driver->CreateCopy(published_as_->first.c_str(), handle_->gdal(), FALSE, options.List(),
                                           nullptr, nullptr);
    if (copy == nullptr) throw std::runtime_error(quiet.message("cannot write " + published_as_->first.string()));
    // A driver that cannot hold what it was given says so in a warning, or
    // not at all: the copy is read back, and one that differs is not kept.
    const std::string warning = CPLGetLastErrorType() == CE_Warning ? CPLGetLastErrorMsg() : "";
    GDALClose(GDALDataset::ToHandle(copy));
    try {
        check_copy_holds(*driver, *handle_->gdal(), published_as_->first, warning);
    } catch (...) {
        // A copy that differs from the shadow is deleted, and the error is passed on.
        GDALDeleteDataset(driver, published_as_->first.c_str());
        throw;
    }
}

namespace {

// MRF keeps its index and its tiles in files of its own, named after the
// header with the compression's extension, which GDAL 3.6 neither lists nor
// deletes.
constexpr const char* mrf_side_extensions[] = {".idx", ".ppg", ".pjg", ".til", ".pzp", ".lrc", ".pzs", ".pjp",
                                               ".ptf", ".pq3"};

// The files to delete: those GDAL lists, the .aux.xml beside the file, and for MRF each side file,
// e.g. /d/a.mrf gives /d/a.idx, /d/a.ppg and the rest.
std::vector<std::string> own_files(GDALDataset& dataset, const std::filesystem::path& file)
{
    std::vector<std::string> files;
    if (char** list = dataset.GetFileList()) {
        for (char** f = list; *f; ++f) files.emplace_back(*f);
        CSLDestroy(list);
    }
    files.push_back(file.string() + ".aux.xml");
    const GDALDriver* driver = dataset.GetDriver();
    if (driver != nullptr && EQUAL(driver->GetDescription(), "MRF")) {
        std::filesystem::path side = file;
        for (const char* extension : mrf_side_extensions) files.push_back(side.replace_extension(extension).string());
    }
    return files;
}

} // namespace

void raster_store::remove()
{
    const std::filesystem::path target = catalog_path();
    if (handle_) {
        GDALDataset& dataset = *handle_->gdal();
        GDALDriverH driver = GDALGetDatasetDriver(GDALDataset::ToHandle(&dataset));
        // Some drivers (GDAL 3.6's MRF) answer a delete with success and
        // delete nothing: the dataset's own list of files says what to take.
        std::vector<std::string> files = own_files(dataset, file_);
        // Marked removed first, so calls through other holders of the handle stop before the files
        // go.
        handle_->mark_removed();
        gdal_quiet quiet;
        if (GDALDeleteDataset(driver, file_.c_str()) != CE_None)
            throw std::runtime_error(quiet.message("cannot delete " + target.string()));
        std::error_code ignored;
        for (const std::string& f : files)
            if (std::filesystem::is_regular_file(f, ignored)) std::filesystem::remove(f, ignored);
        // The main file must be gone for the delete to count as done.
        if (std::filesystem::exists(file_, ignored)) throw std::runtime_error("cannot delete " + target.string());
    }
    if (published_as_) {
        gdal_quiet quiet;
        GDALDriverH driver = GDALGetDriverByName(published_as_->second.c_str());
        // The published copy is deleted too; a failure to delete it is not reported.
        if (driver != nullptr) GDALDeleteDataset(driver, published_as_->first.c_str());
    }
    removed_ = true;
}

} // namespace host
