/*
 * Maps OGR's field and geometry types, and a file geodatabase's type names, onto the host's
 * integer codes.
 */
#include "datasets/field_types.h"

#include "stelmar/fields.h"

#include <ogr_feature.h>

#include <cstring>

namespace host {

LONG field_type_code(const OGRFieldDefn& field)
{
    using namespace stelmar::field_type;
    switch (field.GetType()) {
    case OFTInteger:
        // Boolean columns are reported as small integers, as are 16-bit ones. All other OFTInteger
        // columns are full integers.
        return field.GetSubType() == OFSTInt16 || field.GetSubType() == OFSTBoolean ? small_integer : integer;
    case OFTInteger64: return double_;
    case OFTReal: return field.GetSubType() == OFSTFloat32 ? single : double_;
    // Only text columns with OGR's UUID subtype become guid; other GUIDs come from the catalog in
    // read_field_records.
    case OFTString: return field.GetSubType() == OFSTUUID ? guid : string;
    case OFTDate:
    case OFTTime:
    case OFTDateTime: return date;
    case OFTBinary: return blob;
    default: return string; // lists: read as their text form
    }
}

LONG geometry_type_code(OGRwkbGeometryType type)
{
    using namespace stelmar::geometry_type;
    // Flattening drops the Z and M variants, so for example wkbPolygon25D maps to polygon like
    // wkbPolygon.
    switch (wkbFlatten(type)) {
    case wkbNone: return null;
    case wkbPoint: return point;
    case wkbMultiPoint: return multipoint;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve:
    case wkbCurve: return polyline;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface:
    case wkbSurface:
    case wkbTriangle: return polygon;
    case wkbTIN:
    case wkbPolyhedralSurface: return multipatch;
    default: return any;
    }
}

LONG field_type_code(const char* esri_type_name)
{
    // A name's position in this table is its code. For example, "esriFieldTypeGUID" loses its
    // prefix, leaving "GUID", which is found at index 10 and returns 10.
    static const char* const names[] = {"SmallInteger", "Integer", "Single", "Double", "String",
                                        "Date", "OID", "Geometry", "Blob", "Raster",
                                        "GUID", "GlobalID", "XML"};
    constexpr std::size_t prefix = std::strlen("esriFieldType");
    // Null, or text without the exact, case-sensitive prefix, is rejected before the table is
    // searched.
    if (esri_type_name == nullptr || std::strncmp(esri_type_name, "esriFieldType", prefix) != 0) return -1;
    for (LONG code = 0; code < LONG(std::size(names)); ++code)
        if (std::strcmp(esri_type_name + prefix, names[code]) == 0) return code;
    return -1;
}

} // namespace host
