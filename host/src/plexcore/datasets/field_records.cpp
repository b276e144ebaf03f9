/*
 * Turns an OGR layer's schema into the host's field records, in a fixed order: the object id
 * first, then the first geometry field if the layer has one, then every attribute field in OGR's
 * index order. The attribute types come from OGR, corrected by the geodatabase catalog and, for
 * file geodatabases, by a mosaic's raster field.
 */
#include "datasets/fields_object.h"

#include "datasets/defined_srs.h"
#include "datasets/field_types.h"
#include "datasets/gdb_catalog.h"
#include "datasets/store_handle.h"
#include "datasets/text_out.h"
#include "rasters/mosaics/mosaic_definition.h"
#include "spatial_reference/spatial_reference_object.h"

#include <ogrsf_frmts.h>

namespace host {
namespace {

// Copies the geometry type code, the Z and M flags, and a host spatial reference when the field
// has a defined one. Failing to create the reference is thrown as bad_alloc, which keeps
// read_field_records to that one exception.
geometry_record geometry_of(const OGRGeomFieldDefn& field)
{
    geometry_record record;
    const OGRwkbGeometryType type = field.GetType();
    record.type = geometry_type_code(type);
    record.has_z = wkbHasZ(type) != 0;
    record.has_m = wkbHasM(type) != 0;
    if (const OGRSpatialReference* srs = defined_srs(field.GetSpatialRef())) {
        if (FAILED(make_spatial_reference(srs, &record.reference))) throw std::bad_alloc();
    }
    return record;
}

} // namespace

std::vector<field_record> read_field_records(const store_handle& store, OGRLayer& layer)
{
    std::vector<field_record> records;
    OGRFeatureDefn* definition = layer.GetLayerDefn();

    field_record oid;
    const char* fid_name = layer.GetFIDColumn();
    // A driver with no FID column name, whether null or empty, gets default_oid_name.
    oid.name = widen_lossy(fid_name && *fid_name ? fid_name : default_oid_name);
    oid.type = stelmar::field_type::oid;
    oid.length = 4;
    oid.nullable = false;
    oid.source = field_source::oid;
    records.push_back(std::move(oid));

    // Only OGR's first geometry field becomes the shape field. Any further geometry fields get no
    // record.
    if (definition->GetGeomFieldCount() > 0) {
        const OGRGeomFieldDefn* geometry_field = definition->GetGeomFieldDefn(0);
        field_record shape;
        const char* name = geometry_field->GetNameRef();
        shape.name = widen_lossy(name && *name ? name : default_shape_name);
        shape.type = stelmar::field_type::geometry;
        shape.nullable = geometry_field->IsNullable() != 0;
        shape.source = field_source::geometry;
        shape.geometry = geometry_of(*geometry_field);
        records.push_back(std::move(shape));
    }

    // What OGR cannot express (GUID, GlobalID, XML, Raster) the geodatabase's
    // catalog still says.
    const auto catalog = catalog_field_types(store, layer.GetName());
    // A mosaic's catalog names its items in a text field its definition
    // calls the Raster field.
    const auto items = store.kind() == store_kind::file_gdb ? mosaic_raster_field(store.path(), layer.GetName())
                                                            : std::nullopt;
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        field_record record;
        record.name = widen_lossy(field->GetNameRef());
        record.type = field_type_code(*field);
        // Only catalog codes 9 and above replace OGR's type; in field_type_code's name table these
        // are Raster, GUID, GlobalID and XML. Lower codes keep OGR's mapping.
        if (auto found = catalog.find(field->GetNameRef()); found != catalog.end() && found->second >= 9)
            record.type = found->second;
        // The mosaic's item field is set after the catalog check, so it becomes Raster whatever
        // type the catalog gave it.
        if (items && *items == field->GetNameRef()) record.type = stelmar::field_type::raster;
        // The width is kept only for fields that end up as strings. A text field the catalog
        // turned into GUID, for example, gets length 0.
        record.length = record.type == stelmar::field_type::string ? field->GetWidth() : 0;
        record.nullable = field->IsNullable() != 0;
        record.source = field_source::attribute;
        // Keeps OGR's own index, because the records sit after the oid and shape entries and their
        // position here differs from OGR's.
        record.ogr_index = i;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace host
