/*
 * A COM dataset for a raster file opened through GDAL and backed by a shared store_handle. Methods
 * that need the GDAL dataset get it through live(), which throws once the store is marked removed;
 * guarded() turns that and other exceptions into HRESULTs. Deletion goes through the raster's own
 * driver and then marks the store removed, so later calls report that the file no longer exists.
 * The metadata interface is offered only while the raster exists and has metadata items.
 */
#include "datasets/raster_dataset_object.h"

#include "com_object.h"
#include "datasets/defined_srs.h"
#include "datasets/envelope_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "spatial_reference/spatial_reference_object.h"

#include "stelmar/dataset.h"
#include "stelmar/raster_dataset.h"

#include <cpl_string.h>
#include <gdal_priv.h>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace host {

raster_extent extent_of(GDALDataset& raster)
{
    // Starts from an identity transform: pixel (col, row) maps to x = col, y = row.
    double t[6] = {0, 1, 0, 0, 0, 1};
    if (raster.GetGeoTransform(t) != CE_None) {
        // On failure the identity is restored, so the extent is in pixel space.
        t[0] = 0, t[1] = 1, t[2] = 0, t[3] = 0, t[4] = 0, t[5] = 1;
    }
    const double w = raster.GetRasterXSize(), h = raster.GetRasterYSize();
    // The four corners (0,0), (w,0), (0,h) and (w,h) are mapped, and their min and max also cover
    // rotated transforms. Example: t = {100, 2, 0, 50, 0, -2}, w = 10, h = 5 gives xs = {100, 120,
    // 100, 120} and ys = {50, 50, 40, 40}, so the box is 100,40 to 120,50.
    const double xs[] = {t[0], t[0] + w * t[1], t[0] + h * t[2], t[0] + w * t[1] + h * t[2]};
    const double ys[] = {t[3], t[3] + w * t[4], t[3] + h * t[5], t[3] + w * t[4] + h * t[5]};
    return {*std::ranges::min_element(xs), *std::ranges::min_element(ys), *std::ranges::max_element(xs),
            *std::ranges::max_element(ys)};
}

namespace {

class raster_dataset_object final
    : public com_object<raster_dataset_object, stelmar::dataset, stelmar::geodataset,
                        stelmar::raster_dataset, stelmar::metadata> {
public:
    explicit raster_dataset_object(std::shared_ptr<store_handle> store) : store_(std::move(store)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // The removed check comes first, so gdal() is not consulted for a deleted raster; a null
        // metadata list counts as zero items.
        if (riid == winc::iid_of<stelmar::metadata>() &&
            (store_->removed() || CSLCount(store_->gdal()->GetMetadata()) == 0)) {
            // Per COM convention, a refused interface leaves the out pointer null.
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::raster_dataset, type); }
    HRESULT get_name(BSTR* name) override { return put_utf8(store_->path().filename().string(), name); }

    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        if (can_delete == nullptr) return E_POINTER;
        // Deleting files removes directory entries, so it needs write access to the containing
        // folder, not to the file.
        return put_bool(!store_->removed() && folder_writable(), can_delete);
    }

    HRESULT delete_dataset() override
    {
        return guarded([&] {
            // live() runs first, so an already deleted raster fails with "no longer exists" before
            // the folder check.
            GDALDataset& raster = live();
            if (!folder_writable())
                return report_failure(E_ACCESSDENIED, "cannot delete " + store_->path().string() +
                                                          ": its folder is read-only");
            gdal_quiet quiet;
            // The driver knows the raster's side files (world file, overviews).
            GDALDriverH driver = GDALGetDatasetDriver(GDALDataset::ToHandle(&raster));
            if (GDALDeleteDataset(driver, store_->path().c_str()) != CE_None)
                return report_failure(E_FAIL, quiet.message("cannot delete " + store_->path().string()));
            // The store is marked removed only after the delete succeeded; after a failure the
            // raster stays usable.
            store_->mark_removed();
            return S_OK;
        });
    }

    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        return empty_properties(properties);
    }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] {
            const OGRSpatialReference* srs = defined_srs(live().GetSpatialRef());
            // No defined reference: S_FALSE with a null out pointer.
            if (srs == nullptr) return S_FALSE;
            return make_spatial_reference(srs, reference);
        });
    }

    HRESULT get_extent(stelmar::envelope** extent) override
    {
        if (extent == nullptr) return E_POINTER;
        *extent = nullptr;
        return guarded([&] {
            GDALDataset& raster = live();
            CComPtr<stelmar::spatial_reference> reference;
            // Without a defined reference, the envelope is built with a null reference.
            if (const OGRSpatialReference* srs = defined_srs(raster.GetSpatialRef())) {
                const HRESULT hr = make_spatial_reference(srs, &reference);
                if (FAILED(hr)) return hr;
            }
            const raster_extent box = extent_of(raster);
            OGREnvelope envelope;
            envelope.MinX = box.xmin, envelope.MinY = box.ymin, envelope.MaxX = box.xmax, envelope.MaxY = box.ymax;
            return make_envelope(&envelope, reference, extent);
        });
    }

    HRESULT get_metadata(stelmar::property_set** items) override
    {
        return guarded([&] { return metadata_items(live().GetMetadata(), items); });
    }

private:
    GDALDataset& live() const
    {
        if (store_->removed()) throw std::runtime_error(store_->path().string() + " no longer exists");
        return *store_->gdal();
    }

    bool folder_writable() const
    {
        std::filesystem::path folder = store_->path().parent_path();
        // A bare file name has an empty parent, which means the current directory.
        if (folder.empty()) folder = ".";
        return ::access(folder.c_str(), W_OK) == 0;
    }

    std::shared_ptr<store_handle> store_;
};

} // namespace

HRESULT open_raster_dataset(std::shared_ptr<store_handle> store, REFIID riid, void** out)
{
    return raster_dataset_object::create_instance(riid, out, std::move(store));
}

} // namespace host
