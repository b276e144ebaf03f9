/*
 * Answers, row by row, whether GDAL's feature read gives a field a value, using a read-only
 * GeoPackage/SQLite dataset that the check opens at its first question and closes when it goes.
 * When the store does not open or the table is not found, the answer is true.
 */
#include "datasets/stored_dates.h"

#include "datasets/gdal_errors.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>

namespace host {

day_zero_check::day_zero_check(std::filesystem::path store, std::string table)
    : store_(std::move(store)), table_(std::move(table))
{
}

day_zero_check::~day_zero_check()
{
    if (dataset_ != nullptr) GDALClose(GDALDataset::ToHandle(dataset_));
}

bool day_zero_check::has_value(int64_t fid, const char* field)
{
    // The driver warns about the cell it cannot parse; the answer is the null.
    gdal_quiet quiet;
    if (!opened_) {
        static const char* const drivers[] = {"GPKG", "SQLite", nullptr};
        // Set before the open, so a store that fails to open is not tried again on every later
        // question.
        opened_ = true;
        dataset_ = GDALDataset::FromHandle(
            GDALOpenEx(store_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    }
    OGRLayer* layer = dataset_ != nullptr ? dataset_->GetLayerByName(table_.c_str()) : nullptr;
    if (layer == nullptr) return true;
    const std::unique_ptr<OGRFeature> row(layer->GetFeature(fid));
    const int index = row ? row->GetFieldIndex(field) : -1;
    // A row that is not found leaves index at -1, like a field the row lacks. Both answer true.
    return index < 0 || row->IsFieldSetAndNotNull(index);
}

} // namespace host
