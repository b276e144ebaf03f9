/*
 * Makes a table_writer for a new table or feature class at a catalog path. create_table checks the
 * geometry specification and refuses a path that ends without a dataset name. It then has
 * prepare_container make the GeoPackage, file geodatabase or feature dataset the path lies in,
 * asks the host's geoprocessing utilities for a dataset name, and opens that name's workspace and
 * feature dataset. These go to a new host_table_writer, which gets the "oid" field and, for a
 * feature class, a geometry definition. On any failure after construction, the unique_ptr destroys
 * the writer through writer_deleter.
 */
#include "writing/create_table.h"

#include "writing/ensure_container.h"
#include "entry/error_channel.h"
#include "writing/feature_dataset_target.h"
#include "writing/geometry_spec.h"
#include "writing/host_table_writer.h"
#include "spatial_reference/spatial_reference.h"
#include "writing/target_path.h"
#include "writing/unwritable_target.h"
#include "writing/workspace_creation.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/names.h"
#include "stelmar/workspace.h"
#include "winc/atl.h"

#include <memory>

namespace tess {
namespace {

// destroy(1) clears the writer's host objects and then deletes it, so a writer dropped on a failed
// step leaves nothing held.
struct writer_deleter {
    void operator()(host_table_writer* writer) const { writer->destroy(1); }
};

// Makes sure the container of the path is there (a GeoPackage or SQLite file,
// a file geodatabase, or a feature dataset inside one, made with `reference`).
bool prepare_container(const wide_string& path, const shape_spec& shape, int geometry_type,
                       spatial_reference_ptr& reference)
{
    const target_kind kind = classify_target_path(path);
    // Outside a geodatabase, only a parent ending in .gpkg or .sqlite is made; any other parent
    // passes untouched.
    if (!kind.in_geodatabase) return ensure_container(path, {u".gpkg", u".sqlite"}, create_geopackage);
    // Directly inside a geodatabase, only the .gdb itself may need making.
    if (!kind.in_feature_dataset) return ensure_file_gdb(path);
    // Tables do not lie in feature datasets.
    if (geometry_type == 0) {
        set_error_info(table_in_feature_dataset_reason(path).c_str());
        return false;
    }
    // The reference is made here because the new feature dataset needs it; it goes back through
    // `reference` so the geometry definition reuses it.
    if (!make_spatial_reference(shape.sr, reference, false)) return false;
    return open_or_create_feature_dataset(path, reference);
}

// Empty when the name is not a feature class name or its feature dataset name does not open, as
// for a class lying directly in a workspace; a null name also gives empty.
CComPtr<stelmar::feature_dataset> open_feature_dataset_of(stelmar::dataset_name* name)
{
    CComQIPtr<stelmar::feature_class_name> class_name(name);
    if (!class_name) return {};
    CComPtr<stelmar::dataset_name> dataset_name;
    class_name->get_feature_dataset_name(&dataset_name);
    CComQIPtr<stelmar::openable_name> openable(dataset_name.p);
    if (!openable) return {};
    CComPtr<IUnknown> opened;
    if (FAILED(openable->open(&opened))) return {};
    return CComQIPtr<stelmar::feature_dataset>(opened.p);
}

// Each step, from dataset name to workspace name to opened object to workspace to feature
// workspace, can fail; any failure gives empty, which create_table reports as an unwritable
// target.
CComPtr<stelmar::feature_workspace> open_workspace_of(stelmar::dataset_name* name)
{
    CComQIPtr<stelmar::dataset_workspace_name> in_workspace(name);
    if (!in_workspace) return {};
    CComPtr<stelmar::workspace_name> workspace_name;
    if (FAILED(in_workspace->get_workspace_name(&workspace_name)) || !workspace_name) return {};
    CComQIPtr<stelmar::openable_name> openable(workspace_name.p);
    CComPtr<IUnknown> opened;
    if (!openable || FAILED(openable->open(&opened)) || !opened) return {};
    CComQIPtr<stelmar::workspace> workspace(opened.p);
    if (!workspace) return {};
    return CComQIPtr<stelmar::feature_workspace>(workspace.p);
}

} // namespace

table_writer* create_table(const wide_string& path, const shape_spec& shape, bool validate)
{
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    // Without the utilities no name can be made; this returns null with no error text of its own.
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities)) || !utilities) return nullptr;

    bool has_z = false;
    bool has_m = false;
    // Zero means a table without geometry: it selects make_table_name, skips the geometry
    // definition and makes prepare_container refuse a feature dataset; "Polygon:Z" instead gives
    // Polygon's code with has_z set.
    int geometry_type = 0;
    if (!shape.geometry_spec.empty()) {
        if (!geometry_spec_accepted(shape.geometry_spec)) {
            set_error_info(geometry_spec_error_text(shape.geometry_spec).c_str());
            return nullptr;
        }
        geometry_type = parse_geometry_spec(shape.geometry_spec.c_str(), &has_z, &has_m);
    }

    // Refused before any container is made, so a bad path leaves nothing behind on disk.
    if (ends_without_name(path)) {
        set_error_info(unwritable_target_reason(path).c_str());
        return nullptr;
    }
    spatial_reference_ptr reference;
    if (!prepare_container(path, shape, geometry_type, reference)) return nullptr;

    CComBSTR path_text(static_cast<int>(path.size()), path.c_str());
    CComPtr<stelmar::dataset_name> name;
    const HRESULT named = geometry_type != 0 ? utilities->make_feature_class_name(path_text, &name)
                                             : utilities->make_table_name(path_text, &name);
    CComPtr<stelmar::feature_dataset> feature_dataset = open_feature_dataset_of(name);
    // The host knows no name or workspace for paths it cannot write to.
    const auto unwritable = [&path] {
        set_error_info_unless_described(unwritable_target_reason(path).c_str());
        return nullptr;
    };
    if (named != S_OK || !name) return unwritable();
    CComPtr<stelmar::feature_workspace> feature_workspace = open_workspace_of(name);
    if (!feature_workspace) return unwritable();
    CComBSTR dataset_name;
    name->get_name(&dataset_name);

    std::unique_ptr<host_table_writer, writer_deleter> writer(
        new host_table_writer(std::move(feature_workspace), std::move(feature_dataset), std::move(dataset_name),
                              validate));
    // The object-id field goes first, with an empty name and keyword "oid"; a failure here
    // destroys the writer through the deleter.
    if (writer->add_field({}, "oid", 0) < 0) return nullptr;
    if (geometry_type == 0) return writer.release();

    // The reference may stay null: the host then knows no coordinate system.
    if (!reference) make_spatial_reference(shape.sr, reference, false);
    if (!writer->set_geometry_def(geometry_type, has_z, has_m, reference)) return nullptr;
    return writer.release();
}

} // namespace tess
