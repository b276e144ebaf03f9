// The host's type codes for what OGR reports: field types and geometry types.
#pragma once

#include "winc/types.h"

#include <ogr_core.h>

class OGRFieldDefn;

namespace host {

// 0 to 12. 64-bit integers report Double: R reads host integers as 32 bits,
// and a double holds every id up to 2^53 without wrapping.
LONG field_type_code(const OGRFieldDefn& field);

// 1 point, 2 multipoint, 3 polyline (all curves), 4 polygon (all surfaces),
// 9 multipatch (TIN, polyhedral surface), 7 any (unknown, collections),
// 0 for no geometry.
LONG geometry_type_code(OGRwkbGeometryType type);

// The code of a file geodatabase's own type name ("esriFieldTypeGUID"), or
// -1 for a name it does not know.
LONG field_type_code(const char* esri_type_name);

} // namespace host
