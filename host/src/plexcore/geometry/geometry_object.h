// For Plexcore's other classes (rows hand out geometries, insert cursors
// store them): turning OGR geometries into host geometries and back.
#pragma once

#include "stelmar/geometry.h"

#include <memory>

class OGRGeometry;

namespace host {

// A new host geometry holding `shape`, of the class its OGR type belongs to:
// Point -> point; MultiPoint -> multipoint; LineString, CircularString,
// CompoundCurve, MultiLineString, MultiCurve -> polyline; Polygon,
// CurvePolygon, Triangle, MultiPolygon, MultiSurface -> polygon. Z/M
// awareness follows the OGR geometry. `sr` (may be null) is assigned to the
// geometry; without one the geometry has no spatial reference (an SR the OGR
// geometry carries is not looked at: pass the layer's host reference).
// Null `shape`, or another type (collections, TINs, polyhedral surfaces):
// E_INVALIDARG with a text. E_POINTER for a null `out`.
HRESULT make_geometry(std::unique_ptr<OGRGeometry> shape, stelmar::spatial_reference* sr,
                      stelmar::geometry** out);

// The same with the host geometry type (1 to 4) fixed by the caller, e.g. a
// feature class's: `shape` is converted to it (a LineString into a polyline,
// a Polygon into a polygon); a null `shape` gives an empty geometry of that
// type, with the Z/M awareness given. A shape that does not convert, or a
// type outside 1 to 4: E_INVALIDARG.
HRESULT make_geometry(LONG type, std::unique_ptr<OGRGeometry> shape, bool has_z, bool has_m,
                      stelmar::spatial_reference* sr, stelmar::geometry** out);

// The OGR geometry inside one of Plexcore's geometries, owned by it and valid
// while the caller holds `shape` and does not change it; null for a null
// pointer and for geometries Plexcore did not make. Points hold an OGRPoint,
// multipoints an OGRMultiPoint, polylines a MultiLineString (a MultiCurve of
// LineStrings and CompoundCurves when they have arcs), polygons a
// MultiPolygon (a MultiSurface of Polygons and CurvePolygons when they have
// arcs); an empty geometry is an empty one of those (an empty point has x and
// y NaN). Z/M flags are the geometry's awareness. The OGR geometry carries no
// spatial reference of its own: ask the host geometry for it.
const OGRGeometry* ogr_geometry(stelmar::geometry* shape);

} // namespace host
