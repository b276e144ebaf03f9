/*
 * Makes raster_objects in two ways: over chosen bands of an existing dataset, or over a raster
 * dataset newly created at a path. create_raster turns the path into a dataset name and builds a
 * spatial reference. It then has create_raster_dataset open the name's workspace and create the
 * dataset there, through the geodatabase interface or one of two file-raster interfaces. Finally
 * it wraps the result with its band list, size and extent. new_raster_target follows the path
 * through the whole run, and create_raster calls its keep only once the object has initialised.
 */
#include "raster/raster_makers.h"

#include "datasets/host_dataset_object.h"
#include "entry/error_channel.h"
#include "entry/server_context.h"
#include "raster/cell_pair.h"
#include "raster/host_raster_object.h"
#include "raster/new_raster_target.h"
#include "raster/no_raster_workspace.h"
#include "raster/raster_formats.h"
#include "writing/target_path.h"
#include "spatial_reference/spatial_reference.h"

#include "stelmar/class_ids.h"
#include "stelmar/envelope.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_creation.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_edit.h"
#include "winc/platform.h"

#include <memory>

namespace tess {
namespace {

using raster_owner = std::unique_ptr<host_raster_object, raster_object_deleter>;

// The precision step: a workspace that asks for high-precision references
// gets the reference switched over, with its defaults set again.
void match_workspace_precision(IUnknown* workspace, stelmar::spatial_reference* reference)
{
    CComQIPtr<stelmar::workspace_properties> properties(workspace);
    // Neither a workspace without properties nor a null reference is touched.
    if (!properties || reference == nullptr) return;
    CComVariant value;
    properties->get_property(stelmar::workspace_property::group_capabilities,
                             stelmar::workspace_property::high_precision, &value);
    CComQIPtr<stelmar::spatial_reference_precision> precision(reference);
    if (!precision) return;
    VARIANT_BOOL high = VARIANT_FALSE;
    precision->get_high_precision(&high);
    // Returns unless the reference is still low precision and the workspace answered with
    // VARIANT_TRUE. iVal shares storage with boolVal, so it compares the VARIANT_BOOL answer with
    // VARIANT_TRUE (-1). An empty answer leaves the reference alone.
    if (high != VARIANT_FALSE || value.vt == VT_EMPTY || value.iVal != VARIANT_TRUE) return;
    precision->put_high_precision(VARIANT_TRUE);
    // Resolution and tolerance are optional interfaces; a reference without one of them keeps its
    // old values for that part.
    if (CComQIPtr<stelmar::spatial_reference_resolution> resolution(reference); resolution) {
        resolution->set_default_domain();
        resolution->set_default_xy_resolution();
    }
    if (CComQIPtr<stelmar::spatial_reference_tolerance> tolerance(reference); tolerance)
        tolerance->set_default_xy_tolerance();
}

} // namespace

int32_t cache_tile_size(int32_t width, int32_t height)
{
    // The larger of width, height and 256, so the tile is square: 128×512 gives 512, and 100×100
    // gives 256.
    int32_t tile = width > 256 ? width : 256;
    if (height > tile) tile = height;
    return tile;
}

wide_string packet_size_text(int32_t tile_size)
{
    // A tile of 256 gives "PACKETSIZE=16", 512 gives 8, and 5000 gives 0. A zero or negative tile
    // yields 0 rather than a division by zero. The digits are ASCII, so each char widens to one
    // char16_t.
    const std::string digits = std::to_string(tile_size > 0 ? 4096 / tile_size : 0);
    return u"PACKETSIZE=" + wide_string(digits.begin(), digits.end());
}

raster_object* make_raster_object(stelmar::dataset* dataset, const std::vector<int32_t>& bands)
{
    raster_owner object(new host_raster_object);
    // If init fails, raster_owner deletes the object through raster_object_deleter; only a
    // successful init releases it to the caller.
    if (!object->init(dataset, bands, nullptr, 0, 0, nullptr)) return nullptr;
    return object.release();
}

raster_object* open_raster(dataset_object* dataset, const std::vector<int32_t>& bands)
{
    return make_raster_object(dataset_of(dataset), bands);
}

bool create_raster_dataset(stelmar::dataset_name* name, double origin_x, double origin_y, double cellsize_x,
                           double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                           int32_t, stelmar::spatial_reference* reference, CComPtr<stelmar::raster_dataset>& out)
{
    CComQIPtr<stelmar::dataset_workspace_name> in_workspace(name);
    CComPtr<stelmar::workspace_name> workspace_name;
    // The workspace is reached as name, then workspace name, then opened object, then workspace. A
    // missing link or failed call here returns false without setting error info.
    if (!in_workspace || FAILED(in_workspace->get_workspace_name(&workspace_name)) || !workspace_name) return false;
    CComQIPtr<stelmar::openable_name> openable(workspace_name.p);
    CComPtr<IUnknown> opened;
    if (!openable || FAILED(openable->open(&opened)) || !opened) return false;
    CComQIPtr<stelmar::workspace> workspace(opened.p);
    if (!workspace) return false;
    // Runs before the reference is given to the origin point, the raster definition and the create
    // calls, so all of them see the switched precision.
    match_workspace_precision(workspace, reference);

    CComQIPtr<stelmar::gdb_raster_workspace> gdb(workspace.p);
    CComQIPtr<stelmar::file_raster_workspace> older(workspace.p);
    CComQIPtr<stelmar::file_raster_workspace2> newer(workspace.p);
    // Creation needs either the geodatabase interface or the older file interface. A workspace
    // with only file_raster_workspace2 is refused, because the file branch falls back to older.
    if (!older && !gdb) {
        set_error_info(no_raster_workspace_reason(workspace_name).c_str());
        return false;
    }

    CComPtr<stelmar::point> origin;
    if (FAILED(origin.CoCreateInstance(stelmar::clsid::point, nullptr, any_server_context)) || !origin) return false;
    if (CComQIPtr<stelmar::geometry> shape(origin.p); shape) shape->put_spatial_reference(reference);
    // The origin carries the reference. Origin and cell size reach the geodatabase branch only
    // through storage.
    origin->put_coords(origin_x, origin_y);
    CComPtr<stelmar::point> cell_size = cell_pair(cellsize_x, cellsize_y);
    CComPtr<stelmar::storage_definition> storage;
    if (!cell_size || FAILED(storage.CoCreateInstance(stelmar::clsid::storage_definition, nullptr, any_server_context)) || !storage) return false;
    storage->put_origin(origin);
    storage->put_cell_size(cell_size);
    storage->put_compression_quality(0);

    CComBSTR name_text;
    name->get_name(&name_text);
    CComPtr<stelmar::raster_dataset> made;
    if (gdb) {
        CComPtr<stelmar::raster_definition> definition;
        if (FAILED(definition.CoCreateInstance(stelmar::clsid::raster_definition, nullptr, any_server_context)) || !definition) return false;
        definition->put_spatial_reference(reference);
        definition->put_is_managed(VARIANT_TRUE);
        // The raster is managed, with the reference on its definition and the "DEFAULTS" keyword.
        gdb->create_raster_dataset(name_text, bands, pixel_type, storage, CComBSTR(u"DEFAULTS"), definition, nullptr,
                                   &made);
    } else {
        // A null name becomes an empty text, so extension_of always gets a valid string.
        const wide_string text = name_text ? wide_string(name_text.m_str, name_text.Length()) : u"";
        const wide_string format = raster_format_for_extension(extension_of(text));
        // For "out.CRF", the lower-cased ".crf" finds "CACHE" in the table. Flags 0 make the
        // comparison case-sensitive.
        if (VarBstrCmp(CComBSTR(format.c_str()), CComBSTR(u"CACHE"), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
            LONG width = 0, height = 0;
            storage->get_tile_width(&width);
            storage->get_tile_height(&height);
            // The storage definition's current tile size is raised to at least 256 and made
            // square, and the packet size is derived from it. A 128×128 tile becomes 256 with
            // PACKETSIZE=16. Pyramid levels are set to 0.
            const int32_t tile = cache_tile_size(width, height);
            storage->put_tile_width(tile);
            storage->put_tile_height(tile);
            if (CComQIPtr<stelmar::storage_definition_options> options(storage.p); options) {
                options->put_creation_text(CComBSTR(packet_size_text(tile).c_str()));
                options->put_pyramid_levels(0);
            }
        }
        CComBSTR format_text(format.c_str());
        // Only the newer interface takes storage, so the CACHE tile and packet settings reach only
        // that call; the older one gets neither.
        if (newer)
            newer->create_raster_dataset(name_text, format_text, origin, columns, rows, cellsize_x, cellsize_y, bands,
                                         pixel_type, reference, VARIANT_TRUE, storage, CComBSTR(u""), &made);
        else
            older->create_raster_dataset(name_text, format_text, origin, columns, rows, cellsize_x, cellsize_y, bands,
                                         pixel_type, reference, VARIANT_TRUE, &made);
    }
    // The HRESULTs of the create calls are not read: only a non-null dataset counts as success.
    if (!made) return false;
    out = made;
    return true;
}

raster_object* create_raster(const wide_string& path, double origin_x, double origin_y, double cellsize_x,
                             double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                             int32_t compression_type, const sr_spec& spec)
{
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context)) || !utilities) return nullptr;
    new_raster_target target(path);
    if (!target.ensure_gdb()) return nullptr;
    CComPtr<stelmar::dataset_name> name;
    CComBSTR path_text(static_cast<int>(path.size()), path.c_str());
    if (FAILED(utilities->make_dataset_name(path_text, &name)) || !name) {
        // A path that cannot be turned into a dataset name leaves its reason in the error info.
        set_error_info(no_raster_name_reason(path).c_str());
        return nullptr;
    }
    spatial_reference_ptr reference;
    make_spatial_reference(spec, reference, false);
    CComPtr<stelmar::raster_dataset> dataset;
    if (!create_raster_dataset(name, origin_x, origin_y, cellsize_x, cellsize_y, rows, columns, bands, pixel_type,
                               compression_type, reference, dataset))
        return nullptr;
    CComQIPtr<stelmar::dataset> data(dataset.p);
    // The target learns of the dataset right after creation, before the band list and extent are
    // built.
    target.made(data);

    std::vector<int32_t> band_list;
    if (CComQIPtr<stelmar::raster_band_collection> collection(dataset.p); collection) {
        LONG count = 0;
        collection->get_count(&count);
        // Band numbers start at 1, so a 3-band dataset gives {1,2,3}. Without a band collection
        // the list stays empty.
        for (int32_t n = 1; n <= count; ++n) band_list.push_back(n);
    }
    CComPtr<stelmar::envelope> envelope;
    if (FAILED(envelope.CoCreateInstance(stelmar::clsid::envelope, nullptr, any_server_context)) || !envelope) return nullptr;
    envelope->put_spatial_reference(reference);
    // The extent is origin plus columns × cellsize_x and rows × cellsize_y. Origin (100,200), 10
    // columns and 5 rows of 30 give (100,200,400,350).
    envelope->put_coords(origin_x, origin_y, origin_x + double(columns) * cellsize_x,
                         origin_y + double(rows) * cellsize_y);

    raster_owner object(new host_raster_object);
    if (!object->init(data, band_list, reference, rows, columns, envelope)) return nullptr;
    // set_raster_nodata reads this flag and writes NoData onto every band of a new dataset before
    // writing it to the raster.
    object->new_dataset = true;
    // Reached only after init succeeded; every earlier return leaves the target without keep.
    target.keep();
    return object.release();
}

} // namespace tess
