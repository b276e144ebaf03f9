// Empty host geometries for the table writer to fill, one per inserted row.
#pragma once

#include "stelmar/geometry.h"
#include "stelmar/spatial_reference.h"

namespace tess {

// A new empty geometry of the type code, Z- and M-aware as asked, carrying
// `sr` (assigned, not projected). With a factory it makes the geometry; without
// one only codes 1 to 4 can be made (the host's point, multipoint, polyline
// and polygon classes), any other code is E_NOTIMPL with nothing made. A
// creation result other than S_OK comes back unchanged. Null `out` is
// E_POINTER, after the geometry was made, set up and released again; on S_OK
// *out holds a reference for the caller. What a host method throws goes on to
// the writer operation's boundary, with the geometry released.
HRESULT make_geometry(stelmar::geometry_factory* factory, int type, stelmar::spatial_reference* sr, bool has_z,
                      bool has_m, stelmar::geometry** out);

} // namespace tess
