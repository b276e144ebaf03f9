// Simplicity through GEOS (by way of OGR), except where the host's rule is
// plainer than GEOS's: points are simple, multipoints when no two are equal.
#include "geometry/canonical_shape.h"
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"
#include "spatial_reference/quiet_gdal_errors.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <set>
#include <utility>

namespace host {
namespace {

// Drops the Z and M variants from the type code, so the comparisons below match wkbPolygon,
// wkbLineString and the others whatever the geometry's dimensions.
OGRwkbGeometryType flat(const OGRGeometry& g) { return wkbFlatten(g.getGeometryType()); }

// Callers run this before IsSimple, IsValid or MakeValid. It returns S_OK only when OGR was built
// with GEOS, and otherwise reports E_NOTIMPL with a reason.
HRESULT need_geos()
{
    if (OGRGeometryFactory::haveGEOS()) return S_OK;
    return report_failure(E_NOTIMPL, u"topology needs GEOS, which this GDAL lacks");
}

bool distinct_points(const OGRGeometry& shape)
{
    // Points are compared by x and y alone, so (1 2 5) and (1 2 7) count as equal and the answer
    // is false.
    std::set<std::pair<double, double>> seen;
    // The shape is taken to be a collection whose members are all points, because each member is
    // cast with toPoint.
    for (const OGRGeometry* p : *shape.toGeometryCollection()) {
        const OGRPoint& point = *p->toPoint();
        if (!seen.emplace(point.getX(), point.getY()).second) return false;
    }
    return true;
}

// For each x,y pair, the first point is kept in its original order and any later point equal to it
// is dropped along with its z and m; for example (0 0),(1 1),(0 0) becomes (0 0),(1 1).
std::unique_ptr<OGRGeometry> without_repeated_points(const OGRGeometry& shape)
{
    std::set<std::pair<double, double>> seen;
    auto out = std::make_unique<OGRMultiPoint>();
    for (const OGRGeometry* p : *shape.toGeometryCollection()) {
        const OGRPoint& point = *p->toPoint();
        if (seen.emplace(point.getX(), point.getY()).second) out->addGeometry(&point);
    }
    // Gives the new multipoint the input's Z and M flags.
    set_awareness(*out, shape.Is3D(), shape.IsMeasured());
    return out;
}

// Repeated vertices and parts that have no length left are removed; curved
// parts are kept as they are.
std::unique_ptr<OGRGeometry> cleaned_lines(const OGRGeometry& shape)
{
    std::unique_ptr<OGRGeometryCollection> out;
    // A multicurve stays a multicurve so that its curved members can be added back; every other
    // input becomes a multilinestring.
    if (flat(shape) == wkbMultiCurve) out = std::make_unique<OGRMultiCurve>();
    else out = std::make_unique<OGRMultiLineString>();
    for (const OGRGeometry* member : *shape.toGeometryCollection()) {
        // Only plain line strings are cleaned. Any other member, such as a circular string or a
        // compound curve, is copied unchanged.
        if (flat(*member) != wkbLineString) {
            out->addGeometry(member);
            continue;
        }
        const OGRLineString& line = *member->toLineString();
        auto kept = std::make_unique<OGRLineString>();
        kept->set3D(line.Is3D());
        kept->setMeasured(line.IsMeasured());
        for (int i = 0; i < line.getNumPoints(); ++i) {
            // Each vertex is compared only with the last one kept, so only consecutive repeats
            // collapse: A,A,B,A gives A,B,A. Only x and y are compared, so the first vertex's z
            // and m win.
            const int last = kept->getNumPoints() - 1;
            if (last >= 0 && kept->getX(last) == line.getX(i) && kept->getY(last) == line.getY(i)) continue;
            OGRPoint p;
            line.getPoint(i, &p);
            kept->addPoint(&p);
        }
        // If every vertex of a line coincides, for example (3 3),(3 3), one vertex is left and the
        // line is dropped. The polyline can therefore end up with no members.
        if (kept->getNumPoints() >= 2) out->addGeometryDirectly(kept.release());
    }
    set_awareness(*out, shape.Is3D(), shape.IsMeasured());
    return out;
}

// GEOS's repair, keeping only what is an area.
std::unique_ptr<OGRGeometry> valid_polygons(const OGRGeometry& shape)
{
    // MakeValid returns a new geometry that `made` now owns. If the repair fails it returns
    // nullptr, and that null is passed on to the caller.
    std::unique_ptr<OGRGeometry> made(shape.MakeValid());
    if (made == nullptr) return nullptr;
    auto out = std::make_unique<OGRMultiPolygon>();
    // Collects the polygons and splits multipolygons into their members. Any points or lines that
    // the repair produces are left out.
    auto take = [&](const OGRGeometry& g) {
        if (flat(g) == wkbPolygon) out->addGeometry(&g);
        else if (flat(g) == wkbMultiPolygon)
            for (const OGRGeometry* p : *g.toGeometryCollection()) out->addGeometry(p);
    };
    // Only one level of collection is unpacked, and only a plain geometry collection is unpacked.
    if (flat(*made) == wkbGeometryCollection)
        for (const OGRGeometry* g : *made->toGeometryCollection()) take(*g);
    else
        take(*made);
    // GEOS carries no m: the repaired vertices have none.
    if (shape.IsMeasured()) out->setMeasured(FALSE);
    set_awareness(*out, shape.Is3D(), shape.IsMeasured());
    return out;
}

} // namespace

HRESULT is_simple(const geometry_core& g, VARIANT_BOOL* simple)
{
    // A null output pointer is rejected before anything runs inside guarded_call.
    if (simple == nullptr) return E_POINTER;
    return guarded_call([&] {
        bool answer = true;
        // Empty geometries and single points are always simple and need no GEOS.
        if (g.is_empty() || g.type() == stelmar::geometry_type::point) {
            answer = true;
        } else if (g.type() == stelmar::geometry_type::multipoint) {
            answer = distinct_points(g.shape());
        } else {
            // GEOS is required only for the types that reach this branch, not for points or
            // multipoints.
            HRESULT hr = need_geos();
            if (FAILED(hr)) return hr;
            // Captures GDAL errors raised by the check for as long as this scope lasts.
            plexcore::quiet_gdal_errors quiet;
            // A polyline is simple when it does not cross itself, judged by IsSimple. Every other
            // type, in practice polygons, counts as simple only when IsValid says it is OGC-valid.
            answer = g.type() == stelmar::geometry_type::polyline ? g.shape().IsSimple() != FALSE
                                                                  : g.shape().IsValid() != FALSE;
        }
        *simple = answer ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT simplify(geometry_core& g)
{
    return guarded_call([&]() -> HRESULT {
        if (g.is_empty() || g.type() == stelmar::geometry_type::point) return S_OK;
        if (g.type() == stelmar::geometry_type::multipoint) {
            // A multipoint is rebuilt only when it has duplicates; otherwise the existing shape is
            // left in place.
            if (!distinct_points(g.shape())) g.replace(without_repeated_points(g.shape()));
            return S_OK;
        }
        if (g.type() == stelmar::geometry_type::polyline) {
            // A polyline is always replaced by the cleaned copy, even when nothing was removed,
            // and this needs no GEOS.
            g.replace(cleaned_lines(g.shape()));
            return S_OK;
        }
        HRESULT hr = need_geos();
        if (FAILED(hr)) return hr;
        plexcore::quiet_gdal_errors quiet;
        // A polygon that is already valid is left untouched.
        if (g.shape().IsValid()) return S_OK;
        auto repaired = valid_polygons(g.shape());
        if (repaired == nullptr)
            return report_failure(E_FAIL, quiet.message_or("the polygon could not be made valid"));
        g.replace(std::move(repaired));
        return S_OK;
    });
}

} // namespace host
