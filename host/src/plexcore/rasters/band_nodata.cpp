#include "rasters/band_nodata.h"

#include "datasets/gdal_errors.h"
#include "rasters/format_capability.h"
#include "rasters/raster_format_names.h"

#include <cpl_minixml.h>
#include <gdal_priv.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace host {
namespace {

struct mrf_tree_deleter {
    void operator()(CPLXMLNode* root) const { CPLDestroyXMLNode(root); }
};

bool is_mrf(GDALDataset& dataset)
{
    GDALDriver* driver = dataset.GetDriver();
    return driver != nullptr && EQUAL(driver->GetDescription(), "MRF");
}

// GDAL writes an MRF's NoData into its metadata file (<Raster><DataValues
// NoData="...">) only while the file is made, and refuses it afterwards. The
// host writes it there the same way: one value per band, the bands without
// one taking the new value, as MRF keeps a single list.
void put_mrf_nodata(raster_store& store, int band, double value)
{
    std::string values;
    for (int b = 1; b <= store.band_count(); ++b) {
        int has = 0;
        const double own = store.band(b).GetNoDataValue(&has);
        if (!values.empty()) values += ' ';
        values += CPLSPrintf("%.17g", b == band || !has ? value : own);
    }
    // The update-mode dataset writes what it holds back and closes.
    store.flush();
    const std::string file = store.file().string();
    gdal_quiet quiet;
    std::unique_ptr<CPLXMLNode, mrf_tree_deleter> tree(CPLParseXMLFile(file.c_str()));
    CPLXMLNode* raster = tree ? CPLGetXMLNode(tree.get(), "=MRF_META.Raster") : nullptr;
    if (raster == nullptr) throw std::runtime_error(quiet.message("cannot read the MRF metadata of " + file));
    CPLSetXMLValue(raster, "DataValues.#NoData", values.c_str());
    if (!CPLSerializeXMLTreeToFile(tree.get(), file.c_str()))
        throw std::runtime_error(quiet.message("cannot write the MRF metadata of " + file));
    // Datasets opened from here on read the new value.
    store.for_update();
    store.flush();
}

} // namespace

void put_band_nodata(raster_store& store, int band, double value)
{
    if (const std::string* copied = store.published_driver()) {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(copied->c_str());
        if (driver != nullptr && !format_holds_nodata(*driver))
            throw std::runtime_error(format_for_file(store.catalog_path()) + " cannot hold NoData");
    }
    GDALDataset& dataset = store.for_update();
    GDALRasterBand& target = store.band(band);
    if (is_mrf(dataset)) {
        put_mrf_nodata(store, band, value);
        return;
    }
    gdal_quiet quiet;
    if (target.SetNoDataValue(value) != CE_None)
        throw std::runtime_error(quiet.message("cannot set the NoData value of " + store.catalog_path().string()));
}

} // namespace host
