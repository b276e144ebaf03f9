/*
 * Exposes a raster dataset backed by a shared raster_store through nine COM interfaces: dataset,
 * geodataset, raster, metadata, band collection, colour map, statistics, pyramids and blocks.
 * Reads go to store_->gdal(), or to the plan and defaults while the store is pending. Writes take
 * store_->for_update(), change GDAL under gdal_quiet so a failure can report GDAL's message, then
 * call store_->flush(). Bands it hands out share the store and point back to this object.
 * extent_of, median_of and mrf_of_one_tile are helpers for the grid, statistics and pyramid paths.
 */
#include "rasters/datasets/raster_dataset_object.h"

#include "com_object.h"
#include "datasets/defined_srs.h"
#include "datasets/gdal_errors.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/band_object.h"
#include "rasters/colormap_object.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_format_names.h"
#include "rasters/raster_support.h"
#include "rasters/raster_view.h"

#include "stelmar/dataset.h"
#include "stelmar/raster_dataset.h"

#include <cpl_string.h>
#include <gdal_priv.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace host {

// Takes the bounding box of the four transformed corners, so rotated or north-down transforms
// still give min below max. Transform {100,10,0,500,0,-10} on 3 x 2 cells gives x 100..130 and y
// 480..500.
raster_extent extent_of(GDALDataset& raster)
{
    double t[6] = {0, 1, 0, 0, 0, 1};
    if (raster.GetGeoTransform(t) != CE_None) {
        // Resets to the identity whatever the failed call left in t, so the extent is 0, 0 to the
        // width and height in cells.
        t[0] = 0, t[1] = 1, t[2] = 0, t[3] = 0, t[4] = 0, t[5] = 1;
    }
    const double w = raster.GetRasterXSize(), h = raster.GetRasterYSize();
    const double xs[] = {t[0], t[0] + w * t[1], t[0] + h * t[2], t[0] + w * t[1] + h * t[2]};
    const double ys[] = {t[3], t[3] + w * t[4], t[3] + h * t[5], t[3] + w * t[4] + h * t[5]};
    return {*std::ranges::min_element(xs), *std::ranges::min_element(ys), *std::ranges::max_element(xs),
            *std::ranges::max_element(ys)};
}

namespace {

// GDAL keeps signed bytes as bytes, marked in the band's structure.
bool signed_bytes(GDALRasterBand& band)
{
    const char* type = band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    // Only a byte band marked SIGNEDBYTE counts.
    return band.GetRasterDataType() == GDT_Byte && type != nullptr && EQUAL(type, "SIGNEDBYTE");
}

// The median of a band's valid cells, every `skip`-th column and row, read
// in the cells' own type; the mean of the two middle ones for an even count.
// NaN when no cell is valid.
double median_of(GDALRasterBand& band, int skip)
{
    // Rounds up, so 1000 columns at skip 3 give 334 sampled columns. GDAL fits the whole band into
    // that smaller buffer.
    const int columns = (band.GetXSize() + skip - 1) / skip, rows = (band.GetYSize() + skip - 1) / skip;
    std::vector<double> cells(std::size_t(columns) * rows);
    if (band.RasterIO(GF_Read, 0, 0, band.GetXSize(), band.GetYSize(), cells.data(), columns, rows, GDT_Float64, 0, 0,
                      nullptr) != CE_None)
        throw std::runtime_error("cannot read the cells");
    if (signed_bytes(band))
        for (double& v : cells)
            if (v > 127) v -= 256;
    int has = 0;
    const double nodata = band.GetNoDataValue(&has);
    // Removes NaN cells and cells equal to the band's NoData before the median is taken.
    std::erase_if(cells, [&](double v) { return std::isnan(v) || (has && v == nodata); });
    if (cells.empty()) return std::nan("");
    const auto upper = cells.begin() + cells.size() / 2;
    // nth_element only places the upper middle, so for {7,1,5,3} it puts 5 at index 2, the lower
    // middle is the largest before it, 3, and the median is 4.
    std::nth_element(cells.begin(), upper, cells.end());
    if (cells.size() % 2 == 1) return *upper;
    // The lower middle is the largest of the cells before the upper one.
    const double lower = *std::max_element(cells.begin(), upper);
    // Halving the gap keeps the result finite for values near the double limits, where adding the
    // two first could overflow.
    return lower + (*upper - lower) / 2;
}

// GDAL 3.6's MRF driver crashes building overviews into a raster that fits
// in one tile (gdaladdo does too). Such a raster gets them beside it, in an
// .ovr file built from the read-only dataset, as GDAL builds them for any
// file it does not update; GDAL reads them from there like its own.
bool mrf_of_one_tile(GDALDataset& dataset)
{
    GDALDriver* driver = dataset.GetDriver();
    // A missing driver, another driver or no bands gives false. The test compares the raster size
    // with band 1's block size.
    if (driver == nullptr || !EQUAL(driver->GetDescription(), "MRF") || dataset.GetRasterCount() < 1) return false;
    int columns = 0, rows = 0;
    dataset.GetRasterBand(1)->GetBlockSize(&columns, &rows);
    return dataset.GetRasterXSize() <= columns && dataset.GetRasterYSize() <= rows;
}

class raster_dataset_object final
    : public com_object<raster_dataset_object, stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset,
                        stelmar::metadata, stelmar::raster_band_collection, stelmar::raster_dataset_colormap,
                        stelmar::raster_statistics, stelmar::raster_pyramids, stelmar::raster_blocks> {
public:
    explicit raster_dataset_object(std::shared_ptr<raster_store> store) : store_(std::move(store)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // metadata is hidden for a removed or pending store, or when GDAL holds no items, so
        // callers can probe for it with QueryInterface.
        if (riid == winc::iid_of<stelmar::metadata>() &&
            (store_->removed() || store_->pending() || CSLCount(store_->gdal().GetMetadata()) == 0)) {
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::raster_dataset, type); }
    HRESULT get_name(BSTR* name) override { return put_utf8(store_->name(), name); }

    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        if (can_delete == nullptr) return E_POINTER;
        // Deletion is offered only for an existing, made store whose folder the process can write.
        return put_bool(!store_->removed() && !store_->pending() && folder_writable(), can_delete);
    }

    HRESULT delete_dataset() override
    {
        return guarded([&] {
            store_->gdal();
            if (!folder_writable())
                return report_failure(E_ACCESSDENIED, "cannot delete " + store_->catalog_path().string() +
                                                          ": its folder is read-only");
            store_->remove();
            return S_OK;
        });
    }

    HRESULT get_property_set(stelmar::property_set** properties) override { return empty_properties(properties); }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] { return reference_for(srs(), reference); });
    }

    HRESULT get_extent(stelmar::envelope** extent) override
    {
        if (extent == nullptr) return E_POINTER;
        *extent = nullptr;
        return guarded([&] {
            CComPtr<stelmar::spatial_reference> reference;
            // Unlike get_spatial_reference, a failing reference here aborts the extent.
            const HRESULT hr = reference_for(srs(), &reference);
            if (FAILED(hr)) return hr;
            return make_grid_envelope(grid(), reference, extent);
        });
    }

    HRESULT get_metadata(stelmar::property_set** items) override
    {
        return guarded([&] { return metadata_items(store_->gdal().GetMetadata(), items); });
    }

    // A raster over no band yet, on the dataset's grid.
    HRESULT create_raster(stelmar::raster** made) override
    {
        return guarded([&] {
            raster_view view;
            view.grid = grid();
            // While pending there is no grid yet, so the view is marked as having no extent put.
            view.extent_put = !store_->pending();
            const HRESULT hr = reference_for(srs(), &view.reference);
            if (FAILED(hr)) return hr;
            // The raster keeps this dataset, the one it commits to.
            view.dataset = this;
            return make_raster(std::move(view), winc::iid_of<stelmar::raster>(), reinterpret_cast<void**>(made));
        });
    }

    HRESULT get_format(BSTR* format) override
    {
        return guarded([&] {
            // Rasters inside a geodatabase report one fixed format, and others report the format
            // for their file path.
            return put_utf8(store_->in_gdb() ? gdb_raster_format : format_for_file(store_->catalog_path()), format);
        });
    }
    HRESULT get_sensor_type(BSTR* sensor) override
    {
        if (sensor == nullptr) return E_POINTER;
        *sensor = nullptr;
        return guarded([&] {
            const char* item = store_->pending() ? nullptr : store_->gdal().GetMetadataItem("SENSOR_TYPE");
            // Pending or no SENSOR_TYPE item gives S_FALSE with a null string.
            return item ? put_utf8(item, sensor) : S_FALSE;
        });
    }
    HRESULT get_compression_type(BSTR* compression) override
    {
        return guarded([&] {
            const char* item =
                store_->pending() ? nullptr : store_->gdal().GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE");
            // "None" covers both a pending store and a missing COMPRESSION item.
            return put_utf8(item ? item : "None", compression);
        });
    }

    // bands
    HRESULT get_count(LONG* count) override
    {
        return guarded([&] { return put_long(store_->band_count(), count); });
    }
    HRESULT get_item(LONG index, stelmar::raster_band** band) override
    {
        if (band == nullptr) return E_POINTER;
        *band = nullptr;
        return guarded([&] {
            const int count = store_->band_count();
            if (index < 0 || index >= count) return index_outside("band", index, std::size_t(count));
            // Indexes run from 0 and band numbers from 1, so index 0 is band 1, and the band holds
            // the same store and this dataset.
            return make_band({store_, int(index) + 1, this}, band);
        });
    }
    HRESULT append(stelmar::raster_band*) override
    {
        return report_failure(E_NOTIMPL, u"a raster dataset keeps the bands it was made with");
    }

    HRESULT put_colormap(stelmar::colormap* colors) override
    {
        return guarded([&] {
            auto table = color_table_of(colors);
            if (!table) return report_failure(E_INVALIDARG, u"the colour map gives no colours");
            GDALDataset& dataset = store_->for_update();
            gdal_quiet quiet;
            // The table goes onto band 1 only, and a dataset with no bands is refused.
            if (dataset.GetRasterCount() < 1 || dataset.GetRasterBand(1)->SetColorTable(&*table) != CE_None)
                return report_failure(E_FAIL, quiet.message("cannot store the colour map"));
            // Reached only after GDAL accepted the table.
            store_->flush();
            return S_OK;
        });
    }

    HRESULT compute_statistics(LONG skip_factor) override
    {
        return guarded([&] {
            // Zero or a negative factor becomes 1, a full read.
            const int skip = std::max<LONG>(skip_factor, 1);
            GDALDataset& dataset = store_->for_update();
            gdal_quiet quiet;
            for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
                GDALRasterBand& band = *dataset.GetRasterBand(b);
                // A band without one valid cell has no statistics; the
                // bands after it still get theirs.
                const double median = median_of(band, skip);
                if (std::isnan(median)) continue;
                double minimum = 0, maximum = 0, mean = 0, deviation = 0;
                // A skip above 1 only asks GDAL for approximate statistics with GDAL's own
                // sampling, while the median and the recorded factors use skip.
                if (band.ComputeStatistics(skip > 1, &minimum, &maximum, &mean, &deviation, nullptr, nullptr) !=
                    CE_None)
                    return report_failure(E_FAIL, quiet.message("cannot compute statistics"));
                // %.17g keeps enough digits to read the same double back.
                band.SetMetadataItem("STATISTICS_MEDIAN", CPLSPrintf("%.17g", median));
                band.SetMetadataItem("STATISTICS_SKIPFACTORX", CPLSPrintf("%d", skip));
                // Both factors are written with the same skip, since one factor drives rows and
                // columns alike.
                band.SetMetadataItem("STATISTICS_SKIPFACTORY", CPLSPrintf("%d", skip));
            }
            store_->flush();
            return S_OK;
        });
    }

    HRESULT get_present(VARIANT_BOOL* present) override
    {
        return guarded([&] { return put_bool(levels() > 0, present); });
    }
    HRESULT get_levels(LONG* count) override
    {
        return guarded([&] { return put_long(levels(), count); });
    }
    HRESULT get_minimum_size(stelmar::point** size) override
    {
        if (size == nullptr) return E_POINTER;
        *size = nullptr;
        return guarded([&] {
            if (levels() == 0) return S_FALSE;
            // Only band 1's overviews are looked at, and the narrowest one is taken as the
            // smallest.
            GDALRasterBand& first = store_->band(1);
            GDALRasterBand* smallest = nullptr;
            for (int i = 0; i < first.GetOverviewCount(); ++i)
                if (GDALRasterBand* overview = first.GetOverview(i);
                    overview && (!smallest || overview->GetXSize() < smallest->GetXSize()))
                    smallest = overview;
            if (!smallest) return S_FALSE;
            return make_point(smallest->GetXSize(), smallest->GetYSize(), size);
        });
    }
    // GDAL records no method; the library builds them nearest.
    HRESULT get_resampling(LONG* code) override { return put_long(0, code); }

    HRESULT get_block_width(LONG* columns) override
    {
        return guarded([&] { return put_long(block_size().first, columns); });
    }
    HRESULT get_block_height(LONG* rows) override
    {
        return guarded([&] { return put_long(block_size().second, rows); });
    }

    HRESULT build_pyramids(LONG every_level, LONG resampling) override
    {
        return guarded([&] {
            GDALDataset* updated = &store_->for_update();
            if (mrf_of_one_tile(*updated)) {
                // What was written reaches the file, which then reads back.
                store_->flush();
                updated = &store_->gdal();
            }
            GDALDataset& dataset = *updated;
            const int largest = std::max(dataset.GetRasterXSize(), dataset.GetRasterYSize());
            std::vector<int> factors;
            for (int factor = 2;; factor *= 2) {
                factors.push_back(factor);
                // Factors double from 2 until the larger side divided by the factor is 256 or
                // less, or the factor passes 2^20. A 2000-cell side gives 2, 4 and 8, while
                // every_level of 0 gives 2 alone.
                if (every_level == 0 || largest / factor <= 256 || factor > (1 << 20)) break;
            }
            gdal_quiet quiet;
            // A band count of 0 with no band list asks GDAL for overviews on every band.
            if (dataset.BuildOverviews(overview_resampling(resampling), int(factors.size()), factors.data(), 0,
                                       nullptr, nullptr, nullptr) != CE_None)
                return report_failure(E_FAIL, quiet.message("cannot build pyramids"));
            // Reached only after GDAL built the overviews.
            store_->flush();
            return S_OK;
        });
    }

private:
    // A pending store gives an empty raster_grid.
    raster_grid grid() const { return store_->pending() ? raster_grid{} : grid_of(store_->gdal()); }

    const OGRSpatialReference* srs() const
    {
        if (const pending_raster* plan = store_->plan()) return plan->srs ? &*plan->srs : nullptr;
        return defined_srs(store_->gdal().GetSpatialRef());
    }

    std::pair<int, int> block_size() const
    {
        int columns = 0, rows = 0;
        // Band 1's block size stands for the dataset, and 0 by 0 is returned when pending or
        // without bands.
        if (!store_->pending() && store_->band_count() >= 1) store_->band(1).GetBlockSize(&columns, &rows);
        return {columns, rows};
    }

    LONG levels() const
    {
        if (store_->pending() || store_->band_count() < 1) return 0;
        // The pyramid level count is band 1's overview count.
        return store_->band(1).GetOverviewCount();
    }

    bool folder_writable() const
    {
        std::filesystem::path folder = store_->file().parent_path();
        // A file named with no folder sits in the current directory, so "." is checked instead.
        if (folder.empty()) folder = ".";
        // access checks the process's write permission on the folder, which is what removing the
        // file needs.
        return ::access(folder.c_str(), W_OK) == 0;
    }

    std::shared_ptr<raster_store> store_;
};

} // namespace

HRESULT open_raster_dataset(std::shared_ptr<raster_store> store, REFIID riid, void** out)
{
    return raster_dataset_object::create_instance(riid, out, std::move(store));
}

} // namespace host
