/*
 * Exposes a stored mosaic as a COM dataset. open_mosaic_dataset builds a mosaic_source for the
 * stored name and wraps it in mosaic_dataset_object, which answers the dataset, geodataset,
 * raster, band and mosaic interfaces. The answers come from that source and from the raster
 * function made from it at construction. Rasters created from the object read their blocks through
 * that function, and bands are made over the source's band store. Deleting removes the catalog
 * layer and the definition file but leaves the member rasters. After that, removed_ makes the
 * object report itself as not deletable and without a catalog.
 */
#include "rasters/mosaics/mosaic_dataset_object.h"

#include "com_object.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/band_object.h"
#include "rasters/mosaics/mosaic_function.h"
#include "rasters/mosaics/mosaic_source.h"
#include "rasters/raster_sources.h"
#include "rasters/raster_support.h"
#include "rasters/raster_view.h"

#include "stelmar/dataset.h"
#include "stelmar/feature_class.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/raster_dataset.h"

#include <stdexcept>

namespace host {
namespace {

constexpr const char* mosaic_format = "Mosaic";
// Reported as both block width and block height, whatever the members' own blocks are.
constexpr LONG mosaic_block_size = 256;

class mosaic_dataset_object final
    : public com_object<mosaic_dataset_object, stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset,
                        stelmar::raster_band_collection, stelmar::raster_blocks, stelmar::function_raster_dataset,
                        stelmar::mosaic_dataset> {
public:
    // An object whose function cannot be made is never constructed, so function_ is set in every
    // instance.
    explicit mosaic_dataset_object(std::shared_ptr<mosaic_source> source) : source_(std::move(source))
    {
        const HRESULT hr = make_mosaic_function(source_, &function_);
        if (FAILED(hr)) throw std::runtime_error("cannot make the mosaic's function");
    }

    // dataset
    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::mosaic_dataset, type); }
    HRESULT get_name(BSTR* name) override { return put_utf8(source_->name(), name); }
    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        if (can_delete == nullptr) return E_POINTER;
        // False after a successful delete_dataset, or when the geodatabase is not writable.
        return guarded([&] { return put_bool(!removed_ && source_->gdb()->writable(), can_delete); });
    }
    // The catalog and the definition go; the members stay where they are.
    HRESULT delete_dataset() override
    {
        // The catalog is deleted only when it is found, so a catalog that is already gone does not
        // block removing the definition. removed_ is set only once the definition is gone. If
        // removing the file fails, a retry therefore skips the deleted catalog and tries the file
        // again.
        return guarded([&] {
            if (removed_) throw std::runtime_error(source_->name() + " no longer exists");
            const std::shared_ptr<store_handle>& gdb = source_->gdb();
            if (!gdb->writable())
                return report_failure(E_ACCESSDENIED, "cannot delete '" + source_->name() + "': the store is read-only");
            if (layer_ref catalog{gdb, source_->definition().catalog}; catalog.find() != nullptr) {
                const HRESULT hr = layer_delete(catalog);
                if (FAILED(hr)) return hr;
                gdb->catalog_changed();
            }
            // The definition file is located by the mosaic's own name, while the catalog is
            // located by the name stored in the definition.
            const std::filesystem::path definition = mosaic_definition_path(gdb->path(), source_->name());
            std::error_code error;
            // remove with an error_code reports no error for a missing file, so a definition that
            // is already gone still counts as deleted.
            std::filesystem::remove(definition, error);
            if (error) return report_failure(E_FAIL, "cannot delete " + definition.string() + ": " + error.message());
            removed_ = true;
            return S_OK;
        });
    }
    HRESULT get_property_set(stelmar::property_set** properties) override { return empty_properties(properties); }

    // geodataset: the grid's extent, whole cells holding the footprints
    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] { return reference_for(source_->srs(), reference); });
    }
    HRESULT get_extent(stelmar::envelope** extent) override
    {
        if (extent == nullptr) return E_POINTER;
        *extent = nullptr;
        return guarded([&] {
            CComPtr<stelmar::spatial_reference> reference;
            const HRESULT hr = reference_for(source_->srs(), &reference);
            if (FAILED(hr)) return hr;
            // The envelope is the mosaic grid's extent, in the mosaic's spatial reference.
            return make_grid_envelope(source_->grid(), reference, extent);
        });
    }

    // raster dataset: rasters over the mosaic's grid, read through the function
    HRESULT create_raster(stelmar::raster** made) override
    {
        return guarded([&] {
            raster_view view;
            view.grid = source_->grid();
            view.extent_put = true;
            const HRESULT hr = reference_for(source_->srs(), &view.reference);
            if (FAILED(hr)) return hr;
            view.dataset = this;
            // The callbacks copy the function pointer and the source's shared_ptr, so the raster
            // keeps both alive after this object is released.
            view.computed = [function = function_](const raster_view& of, int x, int y, const block_cells& block) {
                read_mosaic_view(function, of, x, y, block);
            };
            view.computed_source_role = [source = source_](const std::filesystem::path& path) {
                return mosaic_source_role(*source, path);
            };
            return make_raster(std::move(view), winc::iid_of<stelmar::raster>(), reinterpret_cast<void**>(made));
        });
    }
    HRESULT get_format(BSTR* format) override { return put_utf8(mosaic_format, format); }
    HRESULT get_sensor_type(BSTR* sensor) override
    {
        if (sensor == nullptr) return E_POINTER;
        *sensor = nullptr;
        // S_FALSE with a null string: a mosaic has no sensor type of its own.
        return S_FALSE;
    }
    HRESULT get_compression_type(BSTR* compression) override { return put_utf8("None", compression); }

    // bands
    HRESULT get_count(LONG* count) override { return put_long(source_->definition().bands, count); }
    HRESULT get_item(LONG index, stelmar::raster_band** band) override
    {
        if (band == nullptr) return E_POINTER;
        *band = nullptr;
        const int count = source_->definition().bands;
        if (index < 0 || index >= count) return index_outside("band", index, std::size_t(count));
        // index counts from 0 while bands are numbered from 1, so index 0 becomes band 1.
        return guarded([&] { return make_band({source_->bands(), int(index) + 1, this}, band); });
    }
    HRESULT append(stelmar::raster_band*) override
    {
        return report_failure(E_NOTIMPL, u"a mosaic dataset takes its bands from its members");
    }

    HRESULT get_block_width(LONG* columns) override { return put_long(mosaic_block_size, columns); }
    HRESULT get_block_height(LONG* rows) override { return put_long(mosaic_block_size, rows); }

    HRESULT get_function(stelmar::raster_function** function) override { return hand_out(function_, function); }

    HRESULT get_catalog(stelmar::feature_class** catalog) override
    {
        if (catalog == nullptr) return E_POINTER;
        *catalog = nullptr;
        return guarded([&] {
            const std::string& name = source_->definition().catalog;
            // S_FALSE with a null pointer when the mosaic has been deleted or its catalog layer is
            // no longer in the geodatabase.
            if (removed_ || source_->gdb()->find_layer(name) == nullptr) return S_FALSE;
            return open_layer_dataset(source_->gdb(), name, winc::iid_of<stelmar::feature_class>(),
                                      reinterpret_cast<void**>(catalog));
        });
    }
    HRESULT get_mosaic_rule(stelmar::mosaic_rule** rule) override
    {
        if (rule == nullptr) return E_POINTER;
        *rule = nullptr;
        // The rule is the function object's own mosaic_rule interface, not a separate copy.
        return function_->QueryInterface(winc::iid_of<stelmar::mosaic_rule>(), reinterpret_cast<void**>(rule));
    }

private:
    std::shared_ptr<mosaic_source> source_;
    CComPtr<stelmar::raster_function> function_;
    // Set once delete_dataset has removed the definition, and never cleared.
    bool removed_ = false;
};

} // namespace

HRESULT open_mosaic_dataset(std::shared_ptr<store_handle> gdb, const std::string& name, REFIID riid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The source is built first, so a mosaic that cannot be opened fails before any COM object
    // exists.
    return guarded([&] {
        auto source = std::make_shared<mosaic_source>(std::move(gdb), name);
        return mosaic_dataset_object::create_instance(riid, out, std::move(source));
    });
}

} // namespace host
