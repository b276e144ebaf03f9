// For Plexcore's other classes (feature classes, rasters, geometries): turning
// GDAL's spatial references into host references and back.
#pragma once

#include "stelmar/spatial_reference.h"

class OGRSpatialReference;

namespace host {

// A new host reference holding a copy of `srs` (with the traditional GIS axis
// order), or the unknown coordinate system when `srs` is null or empty. The
// factory code is taken from the copy's authority, else identified through
// PROJ's database, else 0. S_OK, E_POINTER for a null `out`, E_OUTOFMEMORY.
HRESULT make_spatial_reference(const OGRSpatialReference* srs, stelmar::spatial_reference** out);

// The OGR reference inside one of Plexcore's references, owned by it and
// valid while the caller holds `reference`; null for the unknown coordinate
// system, for a null pointer and for references Plexcore did not make.
const OGRSpatialReference* ogr_spatial_reference(stelmar::spatial_reference* reference);

} // namespace host
