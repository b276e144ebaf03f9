// Between the canonical OGR form of a host geometry and its shape record.
// Polygon rings come out outer ring clockwise, holes counter-clockwise, each
// outer ring followed by its holes; reading a record back groups the rings
// the same way (a clockwise or flat ring starts a polygon, a counter-clockwise
// one is a hole of the polygon before it, or an outer ring when none is).
#pragma once

#include "geometry/shape_record.h"

#include "winc/types.h"

#include <memory>

class OGRGeometry;

namespace host {

// `shape` in the canonical form of `type` (canonical_shape.h).
shape::record record_of(LONG type, const OGRGeometry& shape);

// The canonical form of the record's type, with the record's awareness.
std::unique_ptr<OGRGeometry> shape_of(const shape::record& record);

// The host type of a record's basic type; 0 for the null shape.
LONG host_type_of(shape::kind kind);

// Gives the record the awareness asked for: values it lacks become NaN,
// values not asked for are dropped.
void set_awareness(shape::record& record, bool has_z, bool has_m);

} // namespace host
