/*
 * Replaces arcs with straight segments, then, for a positive maximum length, splits longer
 * segments of non-empty shapes; the maximum deviation is ignored.
 */
#include "geometry/canonical_shape.h"
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"

#include <ogr_geometry.h>

namespace host {

HRESULT densify(geometry_core& g, double max_segment_length, double /*max_deviation*/)
{
    return guarded_call([&]() -> HRESULT {
        if (auto linear = linear_shape(g.type(), g.shape())) g.replace(std::move(linear));
        if (max_segment_length > 0 && !g.is_empty()) g.change().segmentize(max_segment_length);
        return S_OK;
    });
}

} // namespace host
