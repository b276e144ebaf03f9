/*
 * Serves one feature dataset of a store as a COM object that keeps only the shared store handle
 * and the dataset's name, so each call looks the dataset up again through the store and fails with
 * "no longer exists" once it is gone. Extent, subsets and spatial reference all walk the member
 * layers that members() returns, sorted with name_before. The spatial reference is taken from the
 * first member that has one, else from the WKT the catalog records. Deleting removes the member
 * layers before the catalog entry.
 */
#include "datasets/feature_dataset_object.h"

#include "com_object.h"
#include "datasets/defined_srs.h"
#include "datasets/enumerations.h"
#include "datasets/envelope_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/gdb_catalog.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "spatial_reference/spatial_reference_object.h"

#include "stelmar/feature_class.h"
#include "stelmar/feature_dataset.h"
#include "writing/dataset_creation.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace host {
namespace {

// The spatial reference built from the catalog's WKT lives in recorded_. A pointer returned by
// shared_srs therefore stays valid only until the next call replaces it.
class feature_dataset_object final
    : public com_object<feature_dataset_object, stelmar::dataset, stelmar::geodataset,
                        stelmar::feature_dataset, stelmar::feature_class_container> {
public:
    feature_dataset_object(std::shared_ptr<store_handle> store, std::string name)
        : store_(std::move(store)), name_(std::move(name))
    {
    }

    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::feature_dataset, type); }
    HRESULT get_name(BSTR* name) override { return put_utf8(name_, name); }

    // The output pointer is checked before guarded runs, so a null argument gives E_POINTER
    // without touching the store.
    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        if (can_delete == nullptr) return E_POINTER;
        return guarded([&] {
            // A feature dataset that has vanished reports false, not an error.
            return put_bool(exists() && store_->can_delete_layers(), can_delete);
        });
    }

    // The members go first; the catalog entry of the emptied feature dataset
    // last, so that a failure leaves a feature dataset that still opens.
    HRESULT delete_dataset() override
    {
        return guarded([&] {
            // A vanished dataset throws, while a read-only store returns E_ACCESSDENIED through
            // report_failure.
            if (!exists()) throw std::runtime_error("the feature dataset '" + name_ + "' no longer exists");
            if (!store_->writable())
                return report_failure(E_ACCESSDENIED, "cannot delete '" + name_ + "': the store is read-only");
            // This uses the store's own member order (members_of, unsorted). The first failing
            // layer_delete stops the loop, leaving the remaining members and the catalog entry in
            // place.
            for (const std::string& member : store_->members_of(name_)) {
                const HRESULT hr = layer_delete(layer_ref{store_, member});
                if (FAILED(hr)) return hr;
            }
            // Runs only after every member is gone, so the entry is removed from an already
            // emptied feature dataset.
            remove_feature_dataset_entry(*store_, name_);
            return S_OK;
        });
    }

    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        return empty_properties(properties);
    }

    // The feature classes of a feature dataset share its spatial reference.
    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        // The output is cleared before the lookup, so a caller sees null both on failure and on
        // the S_FALSE path.
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] {
            const OGRSpatialReference* srs = shared_srs();
            // S_FALSE with a null reference means neither any member nor the catalog gives a
            // usable reference.
            if (srs == nullptr) return S_FALSE;
            return make_spatial_reference(srs, reference);
        });
    }

    HRESULT get_extent(stelmar::envelope** extent) override
    {
        if (extent == nullptr) return E_POINTER;
        *extent = nullptr;
        return guarded([&] {
            // Silences GDAL while the members are scanned, since a member whose extent cannot be
            // read is expected and skipped.
            gdal_quiet quiet;
            OGREnvelope all;
            for (const std::string& member : members()) {
                OGREnvelope box;
                OGRLayer* layer = store_->find_layer(member);
                // TRUE forces the extent to be computed even when the driver cannot give it
                // cheaply. Missing layers and failed extents are left out of the union, and with
                // no usable member `all` is passed on as default-constructed.
                if (layer != nullptr && layer->GetExtent(&box, TRUE) == OGRERR_NONE) all.Merge(box);
            }
            CComPtr<stelmar::spatial_reference> reference;
            // The envelope carries the same shared reference as get_spatial_reference. When there
            // is none, a null reference is passed to make_envelope.
            if (const OGRSpatialReference* srs = shared_srs()) {
                const HRESULT hr = make_spatial_reference(srs, &reference);
                if (FAILED(hr)) return hr;
            }
            return make_envelope(&all, reference, extent);
        });
    }

    HRESULT get_subsets(stelmar::enum_dataset** subsets) override
    {
        if (subsets == nullptr) return E_POINTER;
        *subsets = nullptr;
        return guarded([&] {
            std::vector<CComPtr<stelmar::dataset>> items;
            // One dataset per member in name_before order; a single member that fails to open
            // fails the whole enumeration and returns no partial list.
            for (const std::string& member : members()) {
                CComPtr<stelmar::dataset> item;
                const HRESULT hr = open_layer_dataset(store_, member, winc::iid_of<stelmar::dataset>(),
                                                      reinterpret_cast<void**>(&item));
                if (FAILED(hr)) return hr;
                items.push_back(std::move(item));
            }
            return make_dataset_enumeration(std::move(items), subsets);
        });
    }

    HRESULT create_feature_class(BSTR name, stelmar::fields* fields, stelmar::uid* class_id,
                                 stelmar::uid* extension_class_id, LONG feature_type, BSTR shape_field_name, BSTR,
                                 stelmar::feature_class** made) override
    {
        if (made == nullptr) return E_POINTER;
        *made = nullptr;
        return guarded([&] {
            if (!exists()) throw std::runtime_error("the feature dataset '" + name_ + "' no longer exists");
            // The new class is requested inside this feature dataset: name_ is passed to
            // create_dataset as its parent, and the object is returned through the feature_class
            // interface.
            creation_request request{name, fields, class_id, extension_class_id, true, feature_type,
                                     shape_field_name};
            return create_dataset(store_, name_, request, winc::iid_of<stelmar::feature_class>(),
                                  reinterpret_cast<void**>(made));
        });
    }

private:
    // Asks the store on every call rather than caching, so existence reflects deletions made
    // through other objects.
    bool exists() const { return store_->find_feature_dataset(name_).has_value(); }

    std::vector<std::string> members() const
    {
        if (!exists()) throw std::runtime_error("the feature dataset '" + name_ + "' no longer exists");
        // Sorted so that enumeration order, and which member supplies the shared reference, do not
        // depend on the store's listing order.
        std::vector<std::string> names = store_->members_of(name_);
        std::ranges::sort(names, name_before);
        return names;
    }

    // The members' reference, or for a feature dataset without members the
    // one the catalog records for it.
    const OGRSpatialReference* shared_srs()
    {
        // The first member in sorted order whose layer gives a reference that defined_srs accepts
        // wins. Members without a layer or without a reference are passed over.
        for (const std::string& member : members())
            if (OGRLayer* layer = store_->find_layer(member))
                if (const OGRSpatialReference* srs = defined_srs(layer->GetSpatialRef())) return srs;
        const std::string wkt = feature_dataset_wkt(*store_, name_);
        // No members with a reference and no WKT in the catalog: there is no reference.
        if (wkt.empty()) return nullptr;
        recorded_ = std::make_unique<OGRSpatialReference>();
        // Traditional GIS order keeps x as easting or longitude, matching the axis order of the
        // members' references.
        recorded_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        gdal_quiet quiet;
        // A WKT that fails to parse is treated the same as having none, and GDAL's message is
        // silenced.
        if (recorded_->importFromWkt(wkt.c_str()) != OGRERR_NONE) return nullptr;
        return defined_srs(recorded_.get());
    }

    std::shared_ptr<store_handle> store_;
    std::string name_;
    std::unique_ptr<OGRSpatialReference> recorded_;
};

} // namespace

// Builds a new object for `name` on the given store and returns it through the interface `riid`
// asks for.
HRESULT open_feature_dataset(std::shared_ptr<store_handle> store, const std::string& name, REFIID riid,
                             void** out)
{
    return feature_dataset_object::create_instance(riid, out, std::move(store), name);
}

} // namespace host
