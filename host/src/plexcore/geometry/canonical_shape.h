// The one OGR form each host geometry type keeps its coordinates in, so that
// the encodings need to know only these forms:
//   point       OGRPoint (empty: x and y NaN)
//   multipoint  OGRMultiPoint
//   polyline    OGRMultiLineString; OGRMultiCurve of OGRLineString and
//               OGRCompoundCurve members when some segment is an arc
//   polygon     OGRMultiPolygon; OGRMultiSurface of OGRPolygon and
//               OGRCurvePolygon members when some segment is an arc
// Z/M flags of the OGR geometry are the host geometry's awareness.
#pragma once

#include "winc/types.h"

#include <memory>

class OGRGeometry;
class OGRPoint;

namespace host {

// The host type (1 to 4) an OGR geometry type belongs to; 0 for others.
LONG host_type_of(const OGRGeometry& shape);

// `shape` in the form of `type`, with the given awareness; null when it does
// not convert. Arcs are kept.
std::unique_ptr<OGRGeometry> canonical_shape(LONG type, std::unique_ptr<OGRGeometry> shape, bool has_z,
                                             bool has_m);

// A new empty geometry of that form.
std::unique_ptr<OGRGeometry> empty_shape(LONG type, bool has_z, bool has_m);
// Makes `point` the empty point empty_shape gives: no coordinates, neither Z-
// nor M-aware, no spatial reference of its own.
void make_empty_point(OGRPoint& point);

// The form with arcs replaced by linear segments; null when `shape` has no
// arcs (nothing to replace).
std::unique_ptr<OGRGeometry> linear_shape(LONG type, const OGRGeometry& shape);

// Turns Z or M awareness on or off; coordinates that come into being are NaN.
void set_awareness(OGRGeometry& shape, bool has_z, bool has_m);

} // namespace host
