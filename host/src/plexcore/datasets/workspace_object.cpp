/*
 * Exposes an opened store (a file geodatabase, a SQLite or GeoPackage file, or a plain folder) as
 * one COM object that answers the dataset, workspace, feature-workspace, editing, setting,
 * property and raster-workspace interfaces. QueryInterface hides the interfaces that do not fit
 * the store's kind. Listing, opening and creation are handed to free functions that take the same
 * shared store_handle. Deleting marks that shared handle removed, and later calls on any holder
 * check it. store_of_workspace gets the handle back from any interface pointer through the
 * store_workspace base.
 */
#include "datasets/workspace_object.h"

#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/enumerations.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/property_set_object.h"
#include "datasets/text_out.h"
#include "rasters/mosaics/mosaic_definition.h"
#include "rasters/raster_creation.h"
#include "rasters/raster_store.h"

#include "stelmar/dataset.h"
#include "stelmar/feature_class.h"
#include "stelmar/table.h"
#include "stelmar/feature_workspace.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_edit.h"
#include "writing/dataset_creation.h"

#include <ogrsf_frmts.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace host {
namespace {

// File geodatabases of the current format report release 10.0.
constexpr LONG gdb_major = 10;
// Together with gdb_major this gives 10.0, which get_major_version and get_minor_version report
// whatever the store's kind.
constexpr LONG gdb_minor = 0;

// A plain C++ base, not a COM interface, through which store_of_workspace reaches the store by
// dynamic_cast; the protected non-virtual destructor means no object is deleted through this base.
class store_workspace {
public:
    virtual const std::shared_ptr<store_handle>& store() const = 0;

protected:
    ~store_workspace() = default;
};

// One instance per opened workspace, holding the shared store and the catalog path exactly as the
// caller opened it.
class workspace_object final
    : public com_object<workspace_object, stelmar::dataset, stelmar::workspace, stelmar::gdb_release,
                        stelmar::feature_workspace, stelmar::workspace_edit, stelmar::workspace_setting,
                        stelmar::workspace_properties, stelmar::file_raster_workspace,
                        stelmar::file_raster_workspace2, stelmar::gdb_raster_workspace>,
      public store_workspace {
public:
    workspace_object(std::shared_ptr<store_handle> store, std::string catalog_path)
        : store_(std::move(store)), catalog_path_(std::move(catalog_path))
    {
    }

    const std::shared_ptr<store_handle>& store() const override { return store_; }

    // The filter runs before the generic lookup. A file geodatabase gets every interface except
    // the two file raster ones; a SQLite store also loses gdb_release and gdb_raster_workspace; a
    // folder keeps only the file raster ones among those four. A refused interface gives
    // E_NOINTERFACE with the out pointer cleared.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // Release numbers are a file geodatabase's; folders make no tables.
        if ((riid == winc::iid_of<stelmar::gdb_release>() && store_->kind() != store_kind::file_gdb) ||
            (riid == winc::iid_of<stelmar::feature_workspace>() && store_->kind() == store_kind::folder) ||
            ((riid == winc::iid_of<stelmar::file_raster_workspace>() ||
              riid == winc::iid_of<stelmar::file_raster_workspace2>()) &&
             store_->kind() != store_kind::folder) ||
            (riid == winc::iid_of<stelmar::gdb_raster_workspace>() && store_->kind() != store_kind::file_gdb)) {
            // The out pointer is written only when the caller supplied one.
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::container, type); }
    // The last component of the store's path, so a store at /data/roads.gdb is named "roads.gdb".
    HRESULT get_name(BSTR* name) override { return put_utf8(store_->path().filename().string(), name); }

    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        if (can_delete == nullptr) return E_POINTER;
        std::error_code error;
        // The error_code overload of exists yields false instead of throwing when the path cannot
        // be checked.
        const bool present = !store_->removed() && std::filesystem::exists(store_->path(), error);
        // The store must still exist and its containing folder must be writable, the same two
        // tests delete_dataset makes before removing anything.
        return put_bool(present && parent_writable(), can_delete);
    }

    HRESULT delete_dataset() override
    {
        return guarded([&] {
            const std::filesystem::path& path = store_->path();
            std::error_code error;
            if (store_->removed() || !std::filesystem::exists(path, error))
                throw std::runtime_error(path.string() + " no longer exists");
            // Refused with E_ACCESSDENIED before the store is marked, so a read-only folder leaves
            // the workspace usable.
            if (!parent_writable())
                return report_failure(E_ACCESSDENIED, "cannot delete " + path.string() + ": its folder is read-only");
            // Marked before any file goes, so every holder of this shared handle treats the store
            // as gone even when removal below fails part way.
            store_->mark_removed();
            if (store_->kind() == store_kind::sqlite) {
                // Each remove call resets error, so a missing WAL, shared-memory or journal file
                // is not a failure and only the main file's result reaches the check below.
                for (const char* side : {"-wal", "-shm", "-journal"})
                    std::filesystem::remove(path.string() + side, error);
                std::filesystem::remove(path, error);
            } else {
                // Geodatabases and folder workspaces are directories, removed with everything
                // inside them.
                std::filesystem::remove_all(path, error);
            }
            if (error) return report_failure(E_FAIL, "cannot delete " + path.string() + ": " + error.message());
            return S_OK;
        });
    }

    // A workspace's connection property: the store it reads.
    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        return guarded([&] {
            property_list list;
            // The single DATABASE entry is catalog_path_ as opened, converted to a wide string by
            // widen_lossy.
            list.emplace_back(u"DATABASE", CComVariant(widen_lossy(catalog_path_).c_str()));
            return make_property_set(std::move(list), properties);
        });
    }

    // The out pointer is cleared first so every failure leaves null. Folders list their files
    // through folder_children and stores list their own datasets. Any type other than
    // dataset_type::any keeps only children of exactly that type; for example, asking for feature
    // classes drops tables and feature datasets.
    HRESULT get_dataset_names(LONG type, stelmar::enum_dataset_name** names) override
    {
        if (names == nullptr) return E_POINTER;
        *names = nullptr;
        return guarded([&] {
            if (store_->removed()) throw std::runtime_error(store_->path().string() + " no longer exists");
            std::vector<named_type> children =
                store_->kind() == store_kind::folder ? folder_children(store_->path()) : store_children();
            if (type != stelmar::dataset_type::any)
                std::erase_if(children, [&](const named_type& child) { return child.type != type; });
            return make_name_enumeration(children, names);
        });
    }

    HRESULT get_path_name(BSTR* path) override { return put_utf8(catalog_path_, path); }

    HRESULT get_workspace_type(LONG* type) override
    {
        return put_long(store_->kind() == store_kind::folder ? stelmar::workspace_type::folder
                                                             : stelmar::workspace_type::geodatabase,
                        type);
    }

    HRESULT get_major_version(LONG* major) override { return put_long(gdb_major, major); }
    HRESULT get_minor_version(LONG* minor) override { return put_long(gdb_minor, minor); }

    // feature workspace
    HRESULT open_feature_dataset(BSTR name, stelmar::feature_dataset** opened) override
    {
        return open_feature_dataset_named(store_, name, opened);
    }
    HRESULT create_feature_dataset(BSTR name, stelmar::spatial_reference* reference,
                                   stelmar::feature_dataset** made) override
    {
        return host::create_feature_dataset(store_, name, reference, made);
    }
    HRESULT create_table(BSTR name, stelmar::fields* fields, stelmar::uid* class_id,
                         stelmar::uid* extension_class_id, BSTR, stelmar::table** made) override
    {
        // false, 0 and null mark a table: no geometry, no feature type and no shape field name.
        creation_request request{name, fields, class_id, extension_class_id, false, 0, nullptr};
        return create_dataset(store_, "", request, winc::iid_of<stelmar::table>(), reinterpret_cast<void**>(made));
    }
    HRESULT create_feature_class(BSTR name, stelmar::fields* fields, stelmar::uid* class_id,
                                 stelmar::uid* extension_class_id, LONG feature_type, BSTR shape_field_name, BSTR,
                                 stelmar::feature_class** made) override
    {
        // true asks for a feature class with the given feature type and shape field name.
        creation_request request{name, fields, class_id, extension_class_id, true, feature_type, shape_field_name};
        return create_dataset(store_, "", request, winc::iid_of<stelmar::feature_class>(),
                              reinterpret_cast<void**>(made));
    }

    // Both ends of a writer's session make its rows durable; neither undoes
    // any.
    HRESULT finish_writing() override { return make_durable(); }
    // Abandoning commits the pending rows just as finishing does, so rows already written are not
    // rolled back.
    HRESULT abandon_writing() override { return make_durable(); }

    HRESULT get_rows_per_commit(LONG* rows) override { return put_long(LONG(store_->rows_per_commit()), rows); }
    // Values below 1 are refused and leave the setting unchanged; for example, 0 gives
    // E_INVALIDARG.
    HRESULT put_rows_per_commit(LONG rows) override
    {
        if (rows < 1) return report_failure(E_INVALIDARG, u"rows per commit must be at least 1");
        store_->set_rows_per_commit(rows);
        return S_OK;
    }

    // Only the capability group's high-precision property of a file geodatabase is answered, with
    // TRUE. Any other group or id, or any other store kind, gives S_FALSE and an emptied VARIANT.
    HRESULT get_property(LONG group, LONG id, VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        if (group != stelmar::workspace_property::group_capabilities ||
            id != stelmar::workspace_property::high_precision || store_->kind() != store_kind::file_gdb) {
            VariantInit(value);
            return S_FALSE;
        }
        value->vt = VT_BOOL;
        value->boolVal = VARIANT_TRUE;
        return S_OK;
    }

    // rasters: files in folders, rasters inside file geodatabases
    HRESULT create_raster_dataset(BSTR name, BSTR format, stelmar::point* origin, LONG columns, LONG rows,
                                  double cell_x, double cell_y, LONG bands, LONG pixel_type,
                                  stelmar::spatial_reference* reference, VARIANT_BOOL,
                                  stelmar::raster_dataset** made) override
    {
        // Both folder overloads create the raster as a file in the workspace's directory. They
        // differ only in passing a storage definition.
        return create_in_folder(store_->path(), name, format, origin, columns, rows, cell_x, cell_y, bands,
                                pixel_type, reference, nullptr, made);
    }
    HRESULT create_raster_dataset(BSTR name, BSTR format, stelmar::point* origin, LONG columns, LONG rows,
                                  double cell_x, double cell_y, LONG bands, LONG pixel_type,
                                  stelmar::spatial_reference* reference, VARIANT_BOOL,
                                  stelmar::storage_definition* storage, BSTR,
                                  stelmar::raster_dataset** made) override
    {
        return create_in_folder(store_->path(), name, format, origin, columns, rows, cell_x, cell_y, bands,
                                pixel_type, reference, storage, made);
    }
    HRESULT create_raster_dataset(BSTR name, LONG bands, LONG pixel_type, stelmar::storage_definition*, BSTR,
                                  stelmar::raster_definition* definition, stelmar::geometry_def*,
                                  stelmar::raster_dataset** made) override
    {
        // The geodatabase overload takes its cell layout from the raster definition rather than
        // from origin and cell sizes.
        return create_in_gdb(store_->path(), name, bands, pixel_type, definition, made);
    }

private:
    // Feature datasets, then the feature classes and tables outside them.
    std::vector<named_type> store_children() const
    {
        // Members of feature datasets and the mosaic names are collected in inside, so a layer
        // with such a name is not listed a second time as a feature class or table. With dataset
        // "Transport" holding "roads", and another layer "parcels" that has geometry, the result
        // is Transport, then parcels.
        std::vector<named_type> feature_datasets, feature_classes, tables;
        std::set<std::string> inside;
        for (const std::string& fds : store_->feature_datasets()) {
            feature_datasets.push_back({fds, stelmar::dataset_type::feature_dataset});
            for (std::string& member : store_->members_of(fds)) inside.insert(std::move(member));
        }
        // A mosaic's catalog is listed as the mosaic.
        std::vector<named_type> mosaics;
        if (store_->kind() == store_kind::file_gdb)
            for (std::string& name : gdb_mosaic_names(store_->path())) {
                inside.insert(name);
                mosaics.push_back({std::move(name), stelmar::dataset_type::mosaic_dataset});
            }
        for (const std::string& name : store_->layer_names()) {
            if (inside.contains(name)) continue;
            OGRLayer* layer = store_->find_layer(name);
            // A layer that find_layer cannot return is listed as a table.
            const bool has_geometry = layer != nullptr && layer->GetLayerDefn()->GetGeomFieldCount() > 0;
            (has_geometry ? feature_classes : tables)
                .push_back({name, has_geometry ? stelmar::dataset_type::feature_class : stelmar::dataset_type::table});
        }
        const auto by_name = [](const named_type& a, const named_type& b) { return name_before(a.name, b.name); };
        std::vector<named_type> rasters;
        if (store_->kind() == store_kind::file_gdb)
            for (std::string& name : gdb_raster_names(store_->path()))
                rasters.push_back({std::move(name), stelmar::dataset_type::raster_dataset});
        std::vector<named_type> all;
        // The groups are joined in this fixed order: feature datasets, feature classes, tables,
        // rasters, mosaics. Each group is sorted by name_before, so the list is not sorted as a
        // whole.
        for (auto* group : {&feature_datasets, &feature_classes, &tables, &rasters, &mosaics}) {
            std::ranges::sort(*group, by_name);
            all.insert(all.end(), group->begin(), group->end());
        }
        return all;
    }

    // Folders have no rows to commit and a removed store is skipped. Otherwise pending rows are
    // committed, and exceptions are turned into an HRESULT by guarded.
    HRESULT make_durable()
    {
        return guarded([&] {
            if (store_->kind() == store_kind::folder || store_->removed()) return S_OK;
            store_->commit_rows();
            return S_OK;
        });
    }

    // A bare relative name such as "a.gpkg" has an empty parent, so the current directory is
    // checked instead.
    bool parent_writable() const
    {
        std::filesystem::path parent = store_->path().parent_path();
        if (parent.empty()) parent = ".";
        return ::access(parent.c_str(), W_OK) == 0;
    }

    std::shared_ptr<store_handle> store_;
    std::string catalog_path_;
};

} // namespace

// create_instance passes the store and path to the constructor and queries the new object for
// riid.
HRESULT open_workspace(std::shared_ptr<store_handle> store, std::string catalog_path, REFIID riid, void** out)
{
    return workspace_object::create_instance(riid, out, std::move(store), std::move(catalog_path));
}

// Starts from the object's COM identity rather than the pointer given. Any object that does not
// derive from store_workspace yields null. The shared_ptr returned keeps the store alive after
// identity is released.
std::shared_ptr<store_handle> store_of_workspace(IUnknown* object)
{
    if (object == nullptr) return nullptr;
    CComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
    auto* found = dynamic_cast<store_workspace*>(identity.p);
    return found != nullptr ? found->store() : nullptr;
}

} // namespace host
