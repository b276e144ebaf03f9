// WKB of a host geometry: ISO flavour, little-endian. A polyline or polygon
// of a single member is written as that member (LineString, CompoundCurve,
// Polygon, CurvePolygon), an empty one as an empty LineString or Polygon, so
// that the simple types come out whenever they can hold the geometry.
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"

#include <ogr_geometry.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace host {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The geometry to write; `holder` keeps one made for the purpose.
const OGRGeometry& written(const geometry_core& g, std::unique_ptr<OGRGeometry>& holder)
{
    const OGRGeometry& shape = g.shape();
    if (g.type() != stelmar::geometry_type::polyline && g.type() != stelmar::geometry_type::polygon) return shape;
    const OGRGeometryCollection& members = *shape.toGeometryCollection();
    if (members.getNumGeometries() == 1) return *members.getGeometryRef(0);
    if (members.getNumGeometries() > 1) return shape;
    if (g.type() == stelmar::geometry_type::polyline) holder = std::make_unique<OGRLineString>();
    else holder = std::make_unique<OGRPolygon>();
    holder->set3D(g.has_z());
    holder->setMeasured(g.has_m());
    return *holder;
}

// Points, empty or not, are written here: OGR writes an empty point as a
// Point with NaN coordinates, written here so that the bytes do not depend
// on the GDAL version, and a point's few bytes need no call into OGR. A
// point's shape is an OGRPoint.
bool is_point(const geometry_core& g) { return g.type() == stelmar::geometry_type::point; }

std::size_t point_size(const geometry_core& g) { return 5 + 8 * (2 + g.has_z() + g.has_m()); }

void write_point(const geometry_core& g, BYTE* out)
{
    const OGRPoint& point = *g.shape().toPoint();
    const bool empty = point.OGRPoint::IsEmpty() != FALSE;
    const bool has_z = g.has_z(), has_m = g.has_m(); // as point_size counts them
    const uint32_t type = 1 + (has_z ? 1000 : 0) + (has_m ? 2000 : 0);
    out[0] = 1;
    std::memcpy(out + 1, &type, 4);
    BYTE* at = out + 5;
    const auto put = [&](double value) {
        std::memcpy(at, &value, 8);
        at += 8;
    };
    put(empty ? nan : point.getX());
    put(empty ? nan : point.getY());
    if (has_z) put(empty ? nan : point.getZ());
    if (has_m) put(empty ? nan : point.getM());
}

} // namespace

HRESULT wkb_size(const geometry_core& g, LONG* byte_count)
{
    if (byte_count == nullptr) return E_POINTER;
    return guarded_call([&] {
        if (is_point(g)) {
            *byte_count = LONG(point_size(g));
            return S_OK;
        }
        std::unique_ptr<OGRGeometry> holder;
        const std::size_t size = written(g, holder).WkbSize();
        if (size > std::size_t(std::numeric_limits<LONG>::max()))
            return report_failure(E_FAIL, u"the geometry is too large for WKB");
        *byte_count = LONG(size);
        return S_OK;
    });
}

HRESULT export_wkb(const geometry_core& g, LONG* byte_count, BYTE* buffer)
{
    if (byte_count == nullptr || buffer == nullptr) return E_POINTER;
    return guarded_call([&] {
        std::unique_ptr<OGRGeometry> holder;
        const OGRGeometry* shape = is_point(g) ? nullptr : &written(g, holder);
        const std::size_t size = shape ? shape->WkbSize() : point_size(g);
        if (*byte_count < 0 || std::size_t(*byte_count) < size)
            return report_failure(E_INVALIDARG, "the WKB needs " + std::to_string(size) +
                                                    " bytes, the room given is " + std::to_string(*byte_count));
        if (shape == nullptr) {
            write_point(g, buffer);
        } else if (shape->exportToWkb(wkbNDR, buffer, wkbVariantIso) != OGRERR_NONE) {
            return report_failure(E_FAIL, u"the geometry could not be written as WKB");
        }
        *byte_count = LONG(size);
        return S_OK;
    });
}

} // namespace host
