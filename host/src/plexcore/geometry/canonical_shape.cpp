/*
 * Converts OGR geometries into the single form each host geometry type keeps its coordinates in,
 * and sets their Z/M awareness. canonical_shape dispatches by host type: points are forced,
 * multipoints are wrapped or forced, and polylines and polygons go through as_polyline and
 * as_polygon. Those two keep arcs in multi-curve or multi-surface form and otherwise produce
 * multi-line-strings or multipolygons. Every result loses its spatial reference and gets the
 * requested awareness from set_awareness, whose nan_filler makes newly added ordinates NaN.
 * empty_shape and linear_shape reuse the same rules for empty and arc-free forms.
 */
#include "geometry/canonical_shape.h"

#include "stelmar/geometry.h"

#include <ogr_geometry.h>

#include <limits>

namespace host {
namespace {

// The value of empty point coordinates and of every Z or M ordinate that set_awareness adds.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Drops the Z/M variants, so wkbLineString25D compares equal to wkbLineString.
OGRwkbGeometryType flat(const OGRGeometry& shape) { return wkbFlatten(shape.getGeometryType()); }

// With TRUE, OGR looks for real arcs rather than curve container types, so a compound curve made
// only of straight parts counts as arc-free.
bool has_arcs(const OGRGeometry& shape) { return shape.hasCurveGeometry(TRUE) != FALSE; }

std::unique_ptr<OGRGeometry> linearised(const OGRGeometry& shape)
{
    // OGR returns a new geometry owned by the caller, or null when it cannot linearise.
    return std::unique_ptr<OGRGeometry>(shape.getLinearGeometry());
}

// OGR's own conversion, accepted only when it gives the wanted type.
std::unique_ptr<OGRGeometry> forced(std::unique_ptr<OGRGeometry> shape, OGRwkbGeometryType wanted)
{
    // forceTo takes ownership of its input and can return a type other than the one asked for, so
    // only an exact match is accepted.
    std::unique_ptr<OGRGeometry> made(OGRGeometryFactory::forceTo(shape.release(), wanted));
    if (made == nullptr || flat(*made) != wanted) return nullptr;
    return made;
}

// Members that are bare circular strings become compound curves, so that a
// part is always a line string or a compound curve.
std::unique_ptr<OGRGeometry> with_compound_members(const OGRGeometryCollection& curves)
{
    // Each member is cloned, so the caller's collection is left as it was. A member that fails to
    // convert or to be added is deleted, and the partly built output is freed by its unique_ptr.
    auto out = std::make_unique<OGRMultiCurve>();
    for (int i = 0; i < curves.getNumGeometries(); ++i) {
        OGRGeometry* copy = curves.getGeometryRef(i)->clone();
        if (flat(*copy) == wkbCircularString) copy = OGRCurve::CastToCompoundCurve(copy->toCurve());
        if (copy == nullptr || out->addGeometryDirectly(copy) != OGRERR_NONE) {
            delete copy;
            return nullptr;
        }
    }
    return out;
}

// Arc-free curve types are linearised first, so a compound curve of straight pieces becomes a line
// string. A linear ring becomes a plain line string, a single line string is wrapped in a
// multi-line-string, and other types are forced. With arcs, only circular strings, compound curves
// and multi-curves are accepted; anything else gives null.
std::unique_ptr<OGRGeometry> as_polyline(std::unique_ptr<OGRGeometry> shape)
{
    const OGRwkbGeometryType type = flat(*shape);
    if (!has_arcs(*shape)) {
        if (type == wkbCircularString || type == wkbCompoundCurve || type == wkbMultiCurve)
            shape = linearised(*shape);
        if (shape == nullptr) return nullptr;
        if (flat(*shape) == wkbLinearRing) {
            shape.reset(OGRCurve::CastToLineString(shape.release()->toCurve()));
            if (shape == nullptr) return nullptr;
        }
        if (flat(*shape) == wkbLineString) {
            auto lines = std::make_unique<OGRMultiLineString>();
            lines->addGeometryDirectly(shape.release());
            return lines;
        }
        if (flat(*shape) == wkbMultiLineString) return shape;
        return forced(std::move(shape), wkbMultiLineString);
    }
    if (type == wkbCircularString || type == wkbCompoundCurve) {
        // The stack collection owns the shape while with_compound_members clones it, and frees the
        // original on return.
        OGRMultiCurve curves;
        curves.addGeometryDirectly(shape.release());
        return with_compound_members(curves);
    }
    if (type == wkbMultiCurve) return with_compound_members(*shape->toGeometryCollection());
    return nullptr;
}

// Arc-free surfaces are linearised and a triangle is forced to a polygon before being wrapped.
// With arcs, a curve polygon is wrapped in a multi-surface and a multi-surface is kept as it is;
// other types give null.
std::unique_ptr<OGRGeometry> as_polygon(std::unique_ptr<OGRGeometry> shape)
{
    OGRwkbGeometryType type = flat(*shape);
    if (!has_arcs(*shape)) {
        if (type == wkbCurvePolygon || type == wkbMultiSurface) {
            shape = linearised(*shape);
            if (shape == nullptr) return nullptr;
            type = flat(*shape);
        }
        if (type == wkbTriangle) {
            shape = forced(std::move(shape), wkbPolygon);
            if (shape == nullptr) return nullptr;
            type = wkbPolygon;
        }
        if (type == wkbPolygon) {
            auto polygons = std::make_unique<OGRMultiPolygon>();
            polygons->addGeometryDirectly(shape.release());
            return polygons;
        }
        if (type == wkbMultiPolygon) return shape;
        return forced(std::move(shape), wkbMultiPolygon);
    }
    if (type == wkbCurvePolygon) {
        auto surfaces = std::make_unique<OGRMultiSurface>();
        surfaces->addGeometryDirectly(shape.release());
        return surfaces;
    }
    if (type == wkbMultiSurface) return shape;
    return nullptr;
}

// Visits points and simple curves; for other types the default visitor walks into their parts. It
// is applied only to the dimensions just added, so existing Z or M values are never overwritten.
class nan_filler final : public OGRDefaultGeometryVisitor {
public:
    nan_filler(bool z, bool m) : z_(z), m_(m) {}
    using OGRDefaultGeometryVisitor::visit;
    void visit(OGRPoint* p) override
    {
        if (z_) p->setZ(nan);
        if (m_) p->setM(nan);
    }
    void visit(OGRLineString* c) override { fill(*c); }
    void visit(OGRLinearRing* c) override { fill(*c); }
    void visit(OGRCircularString* c) override { fill(*c); }

private:
    void fill(OGRSimpleCurve& c) const
    {
        for (int i = 0; i < c.getNumPoints(); ++i) {
            if (z_) c.setZ(i, nan);
            if (m_) c.setM(i, nan);
        }
    }
    bool z_, m_;
};

} // namespace

// Ignores Z/M through flat and maps curve types by dimension: for example, wkbCompoundCurve gives
// polyline and wkbTriangle gives polygon. Geometry collections and other types give null.
LONG host_type_of(const OGRGeometry& shape)
{
    switch (flat(shape)) {
    case wkbPoint: return stelmar::geometry_type::point;
    case wkbMultiPoint: return stelmar::geometry_type::multipoint;
    case wkbLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiLineString:
    case wkbMultiCurve: return stelmar::geometry_type::polyline;
    case wkbPolygon:
    case wkbCurvePolygon:
    case wkbTriangle:
    case wkbMultiPolygon:
    case wkbMultiSurface: return stelmar::geometry_type::polygon;
    default: return stelmar::geometry_type::null;
    }
}

// A type outside the four host types gives null. For multipoint, an empty point becomes an empty
// multipoint rather than one holding a NaN point.
std::unique_ptr<OGRGeometry> canonical_shape(LONG type, std::unique_ptr<OGRGeometry> shape, bool has_z,
                                             bool has_m)
{
    if (shape == nullptr) return nullptr;
    switch (type) {
    case stelmar::geometry_type::point:
        if (flat(*shape) != wkbPoint) shape = forced(std::move(shape), wkbPoint);
        break;
    case stelmar::geometry_type::multipoint:
        if (flat(*shape) == wkbPoint) {
            auto points = std::make_unique<OGRMultiPoint>();
            if (!shape->IsEmpty()) points->addGeometryDirectly(shape.release());
            shape = std::move(points);
        } else if (flat(*shape) != wkbMultiPoint) {
            shape = forced(std::move(shape), wkbMultiPoint);
        }
        break;
    case stelmar::geometry_type::polyline: shape = as_polyline(std::move(shape)); break;
    case stelmar::geometry_type::polygon: shape = as_polygon(std::move(shape)); break;
    default: return nullptr;
    }
    if (shape == nullptr) return nullptr;
    // The OGR shape carries no spatial reference of its own.
    shape->assignSpatialReference(nullptr);
    set_awareness(*shape, has_z, has_m);
    return shape;
}

// Clearing the coordinates and both flags comes first, so the NaN x and y that mark an empty point
// carry no Z or M.
void make_empty_point(OGRPoint& point)
{
    point.empty();
    point.set3D(FALSE);
    point.setMeasured(FALSE);
    if (point.getSpatialReference() != nullptr) point.assignSpatialReference(nullptr);
    point.setX(nan);
    point.setY(nan);
}

// A point comes out as the NaN empty point and the other types as empty collections, each then
// given the requested awareness.
std::unique_ptr<OGRGeometry> empty_shape(LONG type, bool has_z, bool has_m)
{
    std::unique_ptr<OGRGeometry> shape;
    switch (type) {
    case stelmar::geometry_type::point: {
        auto point = std::make_unique<OGRPoint>();
        make_empty_point(*point);
        shape = std::move(point);
        break;
    }
    case stelmar::geometry_type::multipoint: shape = std::make_unique<OGRMultiPoint>(); break;
    case stelmar::geometry_type::polyline: shape = std::make_unique<OGRMultiLineString>(); break;
    case stelmar::geometry_type::polygon: shape = std::make_unique<OGRMultiPolygon>(); break;
    default: return nullptr;
    }
    set_awareness(*shape, has_z, has_m);
    return shape;
}

// The linear copy keeps the awareness of the source shape rather than taking it from the caller.
std::unique_ptr<OGRGeometry> linear_shape(LONG type, const OGRGeometry& shape)
{
    if (!has_arcs(shape)) return nullptr;
    auto linear = linearised(shape);
    if (linear == nullptr) return nullptr;
    return canonical_shape(type, std::move(linear), shape.Is3D() != FALSE, shape.IsMeasured() != FALSE);
}

// Unwanted flags are cleared before new ones are set, and only newly added dimensions are filled.
// Turning Z on for a measured 2D line sets set3D and then writes NaN Z at each vertex, leaving the
// M values as they were.
void set_awareness(OGRGeometry& shape, bool has_z, bool has_m)
{
    const bool add_z = has_z && !shape.Is3D();
    const bool add_m = has_m && !shape.IsMeasured();
    if (!has_z && shape.Is3D()) shape.set3D(FALSE);
    if (!has_m && shape.IsMeasured()) shape.setMeasured(FALSE);
    if (add_z) shape.set3D(TRUE);
    if (add_m) shape.setMeasured(TRUE);
    if (add_z || add_m) {
        nan_filler fill(add_z, add_m);
        shape.accept(&fill);
    }
}

} // namespace host
