#include "rasters/format_writability.h"

#include "datasets/gdal_errors.h"

#include <gdal_priv.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace host {
namespace {

// A folder of GDAL's memory files, removed with everything a driver put in
// it (MRF writes an index and a data file beside its header).
class memory_folder {
public:
    memory_folder()
    {
        static std::atomic<unsigned> made{0};
        path_ = "/vsimem/plexcore-writability/" + std::to_string(made++);
        VSIMkdirRecursive(path_.c_str(), 0755);
    }
    ~memory_folder() { VSIRmdirRecursive(path_.c_str()); }
    memory_folder(const memory_folder&) = delete;
    memory_folder& operator=(const memory_folder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

void check_format_writable(const std::string& format, const std::string& driver_name)
{
    ensure_gdal_registered();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name.c_str());
    if (driver == nullptr || driver->GetMetadataItem(GDAL_DCAP_CREATE) == nullptr ||
        driver->GetMetadataItem(GDAL_DCAP_VIRTUALIO) == nullptr)
        return;
    const memory_folder folder;
    gdal_quiet quiet;
    GDALDataset* probe = driver->Create((folder.path() + "/probe").c_str(), 1, 1, 1, GDT_Byte, nullptr);
    if (probe == nullptr) return;
    unsigned char cell = 0;
    CPLErrorReset();
    const CPLErr written =
        probe->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 1, 1, &cell, 1, 1, GDT_Byte, 0, 0, nullptr);
    // Drivers that cache blocks report a refused write when they flush.
    GDALClose(GDALDataset::ToHandle(probe));
    if (written != CE_None || CPLGetLastErrorType() >= CE_Failure)
        throw std::runtime_error(quiet.message("the raster format " + format + " cannot be written"));
}

} // namespace host
