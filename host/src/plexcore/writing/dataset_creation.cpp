/*
 * Creates tables, feature classes and feature datasets in a file geodatabase or GeoPackage/SQLite
 * store through GDAL, then opens the result as a host object. A request is checked first (name
 * rules and clashes, class ids, field names and roles) and planned into a layout of object-id,
 * geometry and attribute fields. make_layer turns that layout into layer-creation options and OGR
 * field definitions, creates the layer, adds its fields and syncs it, and discards the half-made
 * layer if any of these steps fails. Failures travel as exceptions and become HRESULTs at the
 * boundary: range_error means a name clash, invalid_argument a bad argument, anything else E_FAIL.
 * The shared store_handle is taken for update before each change and told catalog_changed after
 * it.
 */
#include "writing/dataset_creation.h"

#include "datasets/feature_dataset_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/gdb_catalog.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "spatial_reference/spatial_reference_object.h"
#include "writing/name_rules.h"
#include "writing/schema.h"
#include "writing/write_errors.h"

#include "stelmar/class_ids.h"
#include "stelmar/feature_workspace.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace host {
namespace {

// The host's length of a string field created with length 0.
constexpr int default_string_length = 255;

// Owns a GDAL string list. CSLSetNameValue may reallocate it, so `list` is reassigned on each set,
// and the destructor frees whatever list is current, null included.
struct options_holder {
    char** list = nullptr;
    ~options_holder() { CSLDestroy(list); }
    void set(const char* key, const std::string& value) { list = CSLSetNameValue(list, key, value.c_str()); }
};

// The host's setting TESS_HOST_SPATIAL_INDEX, read at each creation: "NO"
// leaves the spatial index of a GeoPackage/SQLite feature class out (bulk
// loads); anything else keeps the driver's default.
bool spatial_index_wanted()
{
    // Read anew at each creation, so a changed environment affects the next one; EQUAL ignores
    // case, so "no" also leaves the index out.
    const char* setting = std::getenv("TESS_HOST_SPATIAL_INDEX");
    return setting == nullptr || !EQUAL(setting, "NO");
}

std::string utf8(std::u16string_view text)
{
    bool ok = false;
    std::string out = winc::utf16_to_utf8(text, &ok);
    // invalid_argument, so creation_guarded reports E_INVALIDARG.
    if (!ok) throw std::invalid_argument("a name is not valid text");
    return out;
}

// The new layer's name, checked against the store's rules and its datasets.
std::string new_dataset_name(const store_handle& store, BSTR name)
{
    const std::u16string_view text = view_of(name);
    // The store kind's rules decide; a reported problem becomes E_INVALIDARG with the offending
    // name quoted.
    if (const auto problem = dataset_name_problem(text, rules_of(store.kind())))
        throw std::invalid_argument(*problem + ": '" + utf8(text) + "'");
    std::string chosen = utf8(text);
    // The clash check covers both layers and feature datasets, so a table cannot take a feature
    // dataset's name; range_error is reported as already_exists.
    if (store.find_layer(chosen) != nullptr || store.find_feature_dataset(chosen))
        throw std::range_error("a dataset named '" + chosen + "' already exists");
    return chosen;
}

// Passes when no class id is given. A given id must be features_class for a feature class or
// rows_class for a table, and any extension class id is refused.
void check_class_id(stelmar::uid* class_id, stelmar::uid* extension, bool feature_class)
{
    if (extension != nullptr) throw std::invalid_argument("the stand-in host has no class extensions");
    if (class_id == nullptr) return;
    GUID given{};
    if (FAILED(class_id->get_guid(&given))) throw std::invalid_argument("the class id cannot be read");
    const GUID& expected = feature_class ? stelmar::clsid::features_class : stelmar::clsid::rows_class;
    if (given != expected)
        throw std::invalid_argument(feature_class ? "a feature class takes the class id of features"
                                                  : "a table takes the class id of rows");
}

// Lines and polygons map to their multi types, so single-part and multi-part shapes fit one layer.
// Z and M are then added as modifiers, e.g. a polygon with has_z and without has_m becomes the Z
// form of wkbMultiPolygon.
OGRwkbGeometryType layer_type(const geometry_record& geometry)
{
    OGRwkbGeometryType flat;
    switch (geometry.type) {
    case stelmar::geometry_type::point: flat = wkbPoint; break;
    case stelmar::geometry_type::multipoint: flat = wkbMultiPoint; break;
    case stelmar::geometry_type::polyline: flat = wkbMultiLineString; break;
    case stelmar::geometry_type::polygon: flat = wkbMultiPolygon; break;
    default:
        throw std::invalid_argument("the stand-in host makes feature classes of points, multipoints, polylines "
                                    "and polygons only, not of geometry type " + std::to_string(geometry.type));
    }
    return OGR_GT_SetModifier(flat, geometry.has_z, geometry.has_m);
}

// An OGR field for an attribute; `gdb_type` gets the geodatabase type name
// for the types OGR cannot express.
std::unique_ptr<OGRFieldDefn> attribute_field(const field_spec& spec, const std::string& name,
                                              const char** gdb_type)
{
    using namespace stelmar::field_type;
    OGRFieldType type = OFTString;
    OGRFieldSubType subtype = OFSTNone;
    // `fallback_default` is applied only to non-nullable fields: numbers get "0" and strings the
    // SQL literal "''". Dates, blobs, GUIDs, global ids and XML get none, so non-nullable fields
    // of those types still need a value in each row.
    const char* fallback_default = nullptr;
    *gdb_type = nullptr;
    switch (spec.type) {
    case small_integer: type = OFTInteger; subtype = OFSTInt16; fallback_default = "0"; break;
    case integer: type = OFTInteger; fallback_default = "0"; break;
    case single: type = OFTReal; subtype = OFSTFloat32; fallback_default = "0"; break;
    case double_: type = OFTReal; fallback_default = "0"; break;
    case string: fallback_default = "''"; break;
    case date: type = OFTDateTime; break;
    case blob: type = OFTBinary; break;
    // GUID and global id fields are UUID-subtyped strings. `gdb_type` carries the geodatabase type
    // name, which make_layer passes on only to file geodatabases.
    case guid: subtype = OFSTUUID; *gdb_type = "esriFieldTypeGUID"; break;
    case global_id: subtype = OFSTUUID; *gdb_type = "esriFieldTypeGlobalID"; break;
    case xml: *gdb_type = "esriFieldTypeXML"; break;
    default:
        throw std::invalid_argument("the field '" + name + "' has a type (" + std::to_string(spec.type) +
                                    ") the stand-in host does not store as an attribute");
    }
    auto field = std::make_unique<OGRFieldDefn>(name.c_str(), type);
    field->SetSubType(subtype);
    // The width applies to string and XML fields; a length of 0 or less gets
    // default_string_length.
    if (spec.type == string || spec.type == xml)
        field->SetWidth(spec.length > 0 ? int(spec.length) : default_string_length);
    if (!spec.nullable) {
        field->SetNullable(FALSE);
        // So that a row without a value still stores.
        if (fallback_default != nullptr) field->SetDefault(fallback_default);
    }
    return field;
}

// oid and shape hold UTF-8 column names; shape stays empty and geometry unset for a table.
struct layout {
    std::string oid;
    std::string shape;
    std::optional<geometry_record> geometry;
    std::vector<std::pair<field_spec, std::string>> attributes; // with UTF-8 names
};

// Each field name is run through correct_field_names, and a name the checker would change is
// refused rather than renamed, so the columns carry exactly the caller's names. Roles are then
// sorted: exactly one object id, and at most one geometry, allowed only in a feature class. A
// feature class must also be simple, have a geometry field, and name that field as its shape
// field.
layout plan(const store_handle& store, const creation_request& request, const std::vector<field_spec>& specs)
{
    std::vector<std::u16string> names;
    for (const field_spec& spec : specs) names.push_back(spec.name);
    const auto corrected = correct_field_names(names, rules_of(store.kind()), nullptr);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (corrected[i] != names[i])
            throw std::invalid_argument("the store does not take the field name '" + utf8(names[i]) +
                                        "' (the field checker makes it '" + utf8(corrected[i]) + "')");
    layout out;
    for (const field_spec& spec : specs) {
        const std::string name = utf8(spec.name);
        if (spec.type == stelmar::field_type::oid) {
            if (!out.oid.empty()) throw std::invalid_argument("a dataset has one object-id field");
            out.oid = name;
        } else if (spec.type == stelmar::field_type::geometry) {
            if (!request.feature_class) throw std::invalid_argument("a table has no geometry field");
            if (out.geometry) throw std::invalid_argument("a feature class has one geometry field");
            if (!spec.geometry) throw std::invalid_argument("the geometry field '" + name + "' has no definition");
            out.shape = name;
            out.geometry = spec.geometry;
        } else {
            out.attributes.emplace_back(spec, name);
        }
    }
    if (out.oid.empty()) throw std::invalid_argument("a dataset needs an object-id field");
    if (request.feature_class) {
        if (request.feature_type != stelmar::feature_type::simple)
            throw std::invalid_argument("the stand-in host makes simple feature classes only (feature type 1)");
        if (!out.geometry) throw std::invalid_argument("a feature class needs a geometry field");
        if (!same_name(view_of(request.shape_field), widen_lossy(out.shape)))
            throw std::invalid_argument("the shape field '" + utf8(view_of(request.shape_field)) +
                                        "' is not the geometry field '" + out.shape + "'");
    }
    return out;
}

// Argument faults and name clashes get their own codes; the rest is the
// common boundary's.
template <class Body> HRESULT creation_guarded(Body&& body) noexcept
{
    // The inner catch runs before guarded's handlers. Both range_error and invalid_argument derive
    // from std::exception, so without it guarded would report them as E_FAIL.
    return guarded([&]() -> HRESULT {
        try {
            return body();
        } catch (const std::range_error& e) {
            return report_failure(already_exists, e.what());
        } catch (const std::invalid_argument& e) {
            return report_failure(E_INVALIDARG, e.what());
        }
    });
}

// Null when there is no geometry or it names no reference; the pointer stays owned by the host
// reference held in the geometry record.
OGRSpatialReference* reference_of(const std::optional<geometry_record>& geometry)
{
    if (!geometry || !geometry->reference) return nullptr;
    return const_cast<OGRSpatialReference*>(ogr_spatial_reference(geometry->reference));
}

// A layer just made that could not be completed goes again, with the catalog
// rows OpenFileGDB leaves behind.
bool is_geopackage(GDALDataset& data)
{
    // A GeoPackage is recognised by the GDAL driver's short name "GPKG"; other SQLite stores and a
    // dataset without a driver answer false.
    const GDALDriver* driver = data.GetDriver();
    return driver != nullptr && std::string_view(driver->GetDescription()) == "GPKG";
}

// Drops any spatial index owed for the name, deletes the first layer with exactly that name, and
// for file geodatabases removes its catalog rows in a separate edit whose failure is ignored. If
// no layer matches, nothing is deleted, but the catalog rows are still removed and the change is
// still signalled.
void discard_layer(store_handle& store, const std::string& name)
{
    store.forget_spatial_index(name);
    GDALDataset& data = *store.gdal();
    // Layers are searched by index because DeleteLayer takes an index; the loop stops at the first
    // match.
    for (int i = 0; i < data.GetLayerCount(); ++i) {
        OGRLayer* layer = data.GetLayer(i);
        if (layer != nullptr && name == layer->GetName()) {
            data.DeleteLayer(i);
            break;
        }
    }
    if (store.kind() == store_kind::file_gdb) {
        try {
            store.edit_store([&](GDALDataset& side) { remove_catalog_rows(side, name); });
        } catch (const std::exception&) {
            // The stray rows name no table; readers skip them.
        }
    }
    store.catalog_changed();
}

OGRLayer& make_layer(store_handle& store, const std::string& feature_dataset, const std::string& name,
                     const layout& plan, OGRSpatialReference* reference)
{
    GDALDataset& data = store.for_update();
    // The store is taken for update first, then any transaction it holds open is ended before the
    // schema change.
    store.end_transaction();
    options_holder options;
    // FID names the object-id column; GEOMETRY_NAME is set only for feature classes, and
    // FEATURE_DATASET only when the layer goes inside one.
    options.set("FID", plan.oid);
    if (plan.geometry) options.set("GEOMETRY_NAME", plan.shape);
    if (!feature_dataset.empty()) options.set("FEATURE_DATASET", feature_dataset);
    // A GeoPackage's index is built after the load (gpkg_spatial_index.h).
    const bool sqlite_geometry = plan.geometry && store.kind() == store_kind::sqlite;
    // Three cases for SQLite stores with geometry: a GeoPackage with the setting unset gets
    // SPATIAL_INDEX=NO now and an index owed later; the setting "NO" gets SPATIAL_INDEX=NO and
    // nothing owed; another SQLite file with the setting unset gets no option and keeps the
    // driver's default. Tables and file geodatabases never get the option.
    const bool index_after_load = sqlite_geometry && spatial_index_wanted() && is_geopackage(data);
    if (sqlite_geometry && (index_after_load || !spatial_index_wanted())) options.set("SPATIAL_INDEX", "NO");
    std::string column_types;
    std::vector<std::unique_ptr<OGRFieldDefn>> fields;
    for (const auto& [spec, field_name] : plan.attributes) {
        const char* gdb_type = nullptr;
        fields.push_back(attribute_field(spec, field_name, &gdb_type));
        // For fields a and b with geodatabase type names, COLUMN_TYPES becomes "a=<type of
        // a>,b=<type of b>"; other stores get no such option and keep the plain OGR types.
        if (gdb_type != nullptr && store.kind() == store_kind::file_gdb)
            column_types += (column_types.empty() ? "" : ",") + field_name + "=" + gdb_type;
    }
    if (!column_types.empty()) options.set("COLUMN_TYPES", column_types);

    // GDAL errors raised from here on are gathered by `quiet` and used to build the messages
    // thrown below.
    gdal_quiet quiet;
    const OGRwkbGeometryType type = plan.geometry ? layer_type(*plan.geometry) : wkbNone;
    OGRLayer* layer = data.CreateLayer(name.c_str(), reference, type, options.list);
    if (layer == nullptr) throw std::runtime_error(quiet.message("cannot create '" + name + "'"));
    // Signalled as soon as the layer exists, then again after its fields are written.
    store.catalog_changed();
    // Any failure once the layer exists removes it through discard_layer and rethrows, so a failed
    // creation does not leave a half-made dataset behind.
    try {
        for (const auto& field : fields)
            if (layer->CreateField(field.get(), FALSE) != OGRERR_NONE)
                throw std::runtime_error(quiet.message("cannot create the field '" +
                                                       std::string(field->GetNameRef()) + "' of '" + name + "'"));
        // Written now, so that every reader of the store sees the new dataset.
        if (layer->SyncToDisk() != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot write '" + name + "'"));
    } catch (...) {
        discard_layer(store, name);
        throw;
    }
    store.catalog_changed();
    // The geometry and FID column names are taken from the layer as the driver made it.
    if (index_after_load)
        store.owe_spatial_index(layer->GetName(), layer->GetGeometryColumn(), layer->GetFIDColumn());
    return *layer;
}

// The reference a feature class in `feature_dataset` gets when its own
// definition names none: the feature dataset's (a file geodatabase requires
// the members to share it).
std::unique_ptr<OGRSpatialReference> feature_dataset_reference(const store_handle& store,
                                                               const std::string& feature_dataset)
{
    // A member layer's reference is cloned first. If no member has one, the feature dataset's
    // stored WKT is parsed with traditional GIS axis order, and empty or unparsable WKT gives
    // null, which leaves the new layer without a reference.
    for (const std::string& member : store.members_of(feature_dataset))
        if (OGRLayer* layer = store.find_layer(member))
            if (const OGRSpatialReference* srs = layer->GetSpatialRef()) return std::unique_ptr<OGRSpatialReference>(srs->Clone());
    const std::string wkt = feature_dataset_wkt(store, feature_dataset);
    if (wkt.empty()) return nullptr;
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->importFromWkt(wkt.c_str()) != OGRERR_NONE) return nullptr;
    return srs;
}

} // namespace

HRESULT create_dataset(const std::shared_ptr<store_handle>& store, const std::string& feature_dataset,
                       const creation_request& request, REFIID riid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // A missing field list is checked before the guard and reported as E_POINTER.
    if (request.fields == nullptr) return report_failure(E_POINTER, u"a dataset needs its fields");
    return creation_guarded([&]() -> HRESULT {
        // A store whose file was removed gives runtime_error, which the common boundary reports as
        // E_FAIL.
        if (store->removed()) throw std::runtime_error(store->path().string() + " no longer exists");
        if (store->kind() != store_kind::file_gdb && store->kind() != store_kind::sqlite)
            throw std::invalid_argument("only geodatabases and GeoPackage/SQLite files hold tables");
        const std::string name = new_dataset_name(*store, request.name);
        check_class_id(request.class_id, request.extension_class_id, request.feature_class);
        const layout fields = plan(*store, request, read_schema(*request.fields));
        OGRSpatialReference* reference = reference_of(fields.geometry);
        std::unique_ptr<OGRSpatialReference> shared;
        // Only a feature class inside a feature dataset whose geometry names no reference inherits
        // one; `shared` keeps the clone alive through make_layer.
        if (reference == nullptr && fields.geometry && !feature_dataset.empty()) {
            shared = feature_dataset_reference(*store, feature_dataset);
            reference = shared.get();
        }
        OGRLayer& layer = make_layer(*store, feature_dataset, name, fields, reference);
        // The dataset is opened by the name the driver gave the layer.
        return open_layer_dataset(store, layer.GetName(), riid, out);
    });
}

HRESULT open_feature_dataset_named(const std::shared_ptr<store_handle>& store, BSTR name,
                                   stelmar::feature_dataset** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&]() -> HRESULT {
        bool ok = false;
        // A name that is not valid UTF-16 is not an error of its own: the lookup is skipped and
        // the call reports not_found.
        const std::string wanted = winc::utf16_to_utf8(view_of(name), &ok);
        if (store->kind() != store_kind::file_gdb)
            return report_failure(not_found, "only file geodatabases hold feature datasets");
        const auto found = ok ? store->find_feature_dataset(wanted) : std::nullopt;
        if (!found) return report_failure(not_found, "there is no feature dataset '" + wanted + "'");
        return open_feature_dataset(store, *found, winc::iid_of<stelmar::feature_dataset>(),
                                    reinterpret_cast<void**>(out));
    });
}

// OGR makes a feature dataset only together with its first feature class. An
// empty one is made the same way, with a seed layer that goes again at once:
// what remains is the feature dataset exactly as OpenFileGDB writes it, with
// its spatial reference, so every reader of the format finds it.
HRESULT create_feature_dataset(const std::shared_ptr<store_handle>& store, BSTR name,
                               stelmar::spatial_reference* reference, stelmar::feature_dataset** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return creation_guarded([&]() -> HRESULT {
        // Other stores get E_NOTIMPL, returned directly rather than thrown.
        if (store->kind() != store_kind::file_gdb)
            return report_failure(E_NOTIMPL, "only file geodatabases hold feature datasets");
        if (store->removed()) throw std::runtime_error(store->path().string() + " no longer exists");
        const std::string chosen = new_dataset_name(*store, name);
        // The seed name is extended with underscores until no layer has it, so the seed cannot
        // clash with an existing layer.
        std::string seed = "plexcore_seed_of_" + chosen;
        while (store->find_layer(seed) != nullptr) seed += "_";

        GDALDataset& data = store->for_update();
        options_holder options;
        options.set("FEATURE_DATASET", chosen);
        gdal_quiet quiet;
        // A null result, as for the unknown coordinate system, gives a feature dataset without a
        // spatial reference.
        OGRSpatialReference* srs = const_cast<OGRSpatialReference*>(ogr_spatial_reference(reference));
        // The point type only lets the seed layer be made; the seed is deleted right after.
        OGRLayer* layer = data.CreateLayer(seed.c_str(), srs, wkbPoint, options.list);
        if (layer == nullptr) throw std::runtime_error(quiet.message("cannot create the feature dataset '" + chosen + "'"));
        store->catalog_changed();
        discard_layer(*store, seed);
        // Looking the feature dataset up again confirms that it was recorded and outlived the
        // deletion of its seed layer.
        const auto made = store->find_feature_dataset(chosen);
        if (!made) throw std::runtime_error("the feature dataset '" + chosen + "' was not recorded");
        return open_feature_dataset(store, *made, winc::iid_of<stelmar::feature_dataset>(),
                                    reinterpret_cast<void**>(out));
    });
}

} // namespace host
