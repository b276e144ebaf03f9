// Describing a dataset for the R side: its children, fields, shape,
// properties and extent. Each VARIANT is a named list or VT_NULL (nothing to
// describe) and belongs to the caller. A missing interface or object gives
// the empty result; no error text is written. They throw CAtlException:
// E_OUTOFMEMORY when a text or array cannot be made, E_INVALIDARG for a
// property-set list whose names are not text or whose values are not
// VARIANTs.
#pragma once

#include "children_list.h"

#include "winc/atl.h"
#include "winc/platform.h"

namespace stelmar {
struct dataset;
struct envelope;
struct feature_class;
struct property_set;
struct table;
} // namespace stelmar

namespace tess {

// The datasets inside a workspace (every kind) or the feature classes of a
// feature dataset, in the host's order; two empty vectors for anything else.
// Takes the object a lookup found, not its dataset: a layer has no children.
children_list list_children(IUnknown* opened);

// name -> type name for every field in table order; the values array holds
// BSTRs. skip_raster leaves out the fields of type Raster.
VARIANT describe_fields(stelmar::table* table, bool skip_raster);

// "type", "hasZ", "hasM", then "WKT" and "WKID" when the feature class has a
// spatial reference.
VARIANT describe_shape(stelmar::feature_class* feature_class);

// The dataset's own properties, then "gdb_version" (major, minor) for a
// geodatabase.
VARIANT describe_properties(stelmar::dataset* dataset);

// "xmin", "ymin", "xmax", "ymax" as a double array.
VARIANT extent_to_list(stelmar::envelope* envelope);

// All properties of a property set as a named list, names converted to text
// where the host gave VARIANTs (a name that does not convert stays null, so
// names and values keep one length); the values array is passed on as the
// host gave it. VT_NULL for null, for any answer but S_OK, and when either
// side is not an array.
VARIANT property_set_to_list(stelmar::property_set* properties);

} // namespace tess
