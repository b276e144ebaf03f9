// The data behind a raster dataset, shared by the dataset object, its bands
// and the rasters over them: a raster file in a folder, or a raster inside a
// file geodatabase (a GeoTIFF in the geodatabase's "rasters" folder, which
// OpenFileGDB ignores). Formats GDAL only copies into (JPEG, PNG, ...) are
// edited in a shadow GeoTIFF in the temporary folder and copied to their
// path at creation, at each flush and when the last object goes.
#pragma once

#include "datasets/store_handle.h"

#include <ogr_spatialref.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GDALDataset;
class GDALRasterBand;

namespace host {

// What a geodatabase raster needs before it can be stored; its size and
// extent come from the first raster over it that is given both.
struct pending_raster {
    int bands = 1;
    long pixel_type = 3;
    std::optional<OGRSpatialReference> srs;
    std::vector<std::optional<double>> nodata; // per band, put before storing
};

class raster_store {
public:
    // A raster file that exists.
    static std::shared_ptr<raster_store> open_file(const std::filesystem::path& path);
    // `<gdb>/rasters/<name>.tif` when it is there; null otherwise.
    static std::shared_ptr<raster_store> open_gdb_raster(const std::filesystem::path& gdb, const std::string& name);
    // A new file made by GDAL (a shadow when `published_as` names the target
    // and its driver).
    static std::shared_ptr<raster_store> adopt_file(const std::filesystem::path& path,
                                                    std::optional<std::pair<std::filesystem::path, std::string>>
                                                        published_as);
    // A geodatabase raster that is not stored yet.
    static std::shared_ptr<raster_store> pending_gdb_raster(const std::filesystem::path& gdb, const std::string& name,
                                                            pending_raster plan);

    raster_store(std::filesystem::path file, std::string name, bool in_gdb);
    ~raster_store();
    raster_store(const raster_store&) = delete;
    raster_store& operator=(const raster_store&) = delete;

    // The name the dataset reports: the file name, or the geodatabase
    // raster's own name.
    const std::string& name() const { return name_; }
    // The path a user names: the file, or <gdb>/<name>.
    std::filesystem::path catalog_path() const;
    // The file GDAL reads (the shadow for copied formats).
    const std::filesystem::path& file() const { return file_; }
    bool in_gdb() const { return in_gdb_; }
    bool pending() const { return plan_.has_value(); }
    const pending_raster* plan() const { return plan_ ? &*plan_ : nullptr; }
    bool removed() const { return removed_; }
    // The GDAL driver a copied format's target is written with; null for
    // files GDAL edits in place.
    const std::string* published_driver() const { return published_as_ ? &published_as_->second : nullptr; }

    // The dataset; throws std::runtime_error while pending or once removed.
    GDALDataset& gdal() const;
    GDALDataset& for_update();
    bool writable() const;
    GDALRasterBand& band(int number) const; // from 1
    int band_count() const;

    // Stores a pending geodatabase raster with this grid (rows, columns > 0).
    void store_pending(int columns, int rows, const double geotransform[6]);
    // Band NoData of a pending raster, applied when it is stored.
    void plan_nodata(int band, double value);
    // Written cells and settings reach the file (and a copied format's
    // target).
    void flush();
    // Deletes the file (and its side files); later requests fail.
    void remove();

private:
    void publish();

    std::filesystem::path file_;
    std::string name_;
    bool in_gdb_;
    std::optional<pending_raster> plan_;
    std::shared_ptr<store_handle> handle_;
    std::optional<std::pair<std::filesystem::path, std::string>> published_as_;
    bool removed_ = false;
};

// "<gdb>/rasters": where a file geodatabase keeps its rasters.
std::filesystem::path gdb_raster_folder(const std::filesystem::path& gdb);
// The names of the rasters stored in a file geodatabase.
std::vector<std::string> gdb_raster_names(const std::filesystem::path& gdb);

} // namespace host
