/*
 * Converts between OGR geometries and shape records, in both directions. record_of sends a point,
 * multipoint, polyline or polygon collection through record_builder. The builder appends each
 * curve's vertices to one shared sequence, turns circular-string pieces into arcs keyed by the
 * vertex they leave, and splits whole circles in two. Polygon rings are then turned clockwise
 * (outer) or counter-clockwise (holes), and the extent is set. shape_of goes back the other way:
 * part_curve cuts each part into straight and arc runs, and polygon rings are regrouped by the
 * sign of their area. set_awareness adds or drops the Z and M columns, and their arc values,
 * before a record is turned back into a geometry.
 */
#include "geometry/record_conversion.h"

#include "stelmar/geometry.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <limits>

namespace host {
namespace {

using shape::record;

// Marks a coordinate with no value: an empty point's vertex, and a Z or M the record has but the
// source curve lacks.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The type without its Z and M variants, so a circular string matches wkbCircularString whatever
// its awareness.
OGRwkbGeometryType flat(const OGRGeometry& g) { return wkbFlatten(g.getGeometryType()); }

// Appends to a record it does not own. The record's has_z and has_m must be set before the first
// vertex, since they decide which columns grow.
class record_builder {
public:
    explicit record_builder(record& r) : r_(r) {}

    // Keeps every column the same length: z and m are stored only for the columns the record has,
    // so a record without Z drops the z passed in.
    void vertex(double x, double y, double z, double m)
    {
        r_.x.push_back(x);
        r_.y.push_back(y);
        if (r_.has_z) r_.z.push_back(z);
        if (r_.has_m) r_.m.push_back(m);
    }

    void point(const OGRPoint& p)
    {
        // An empty point still takes one all-NaN vertex, so a multipoint keeps one vertex per
        // member.
        if (p.IsEmpty()) return vertex(nan, nan, nan, nan);
        vertex(p.getX(), p.getY(), p.Is3D() ? p.getZ() : nan, p.IsMeasured() ? p.getM() : nan);
    }

    // Appends the curve's vertices as one part (none when it is empty).
    void part(const OGRCurve& curve)
    {
        // The part is registered first so curve_vertices can tell, through parts.back(), whether
        // it has vertices yet. If the curve adds none, the entry is taken back, so no part is ever
        // empty.
        const std::size_t begin = r_.x.size();
        r_.parts.push_back(int32_t(begin));
        curve_vertices(curve, false);
        if (r_.x.size() == begin) r_.parts.pop_back();
    }

private:
    // `continues` is true for every sub-curve after the first of a compound curve, at any depth of
    // nesting.
    void curve_vertices(const OGRCurve& curve, bool continues)
    {
        const OGRwkbGeometryType type = flat(curve);
        if (type == wkbCompoundCurve) {
            const OGRCompoundCurve& compound = *curve.toCompoundCurve();
            for (int i = 0; i < compound.getNumCurves(); ++i)
                curve_vertices(*compound.getCurve(i), continues || i > 0);
            return;
        }
        const OGRSimpleCurve& simple = *curve.toSimpleCurve();
        const int n = simple.getNumPoints();
        // Sub-curves of a compound curve share their end points.
        const bool skip_first = continues && r_.x.size() > std::size_t(r_.parts.back());
        // The curve's own awareness decides whether its Z and M are read; absent values come
        // through as NaN, and vertex() drops columns the record lacks.
        const bool z = simple.Is3D() != FALSE, m = simple.IsMeasured() != FALSE;
        auto at = [&](int i, double& x, double& y, double& zv, double& mv) {
            x = simple.getX(i);
            y = simple.getY(i);
            zv = z ? simple.getZ(i) : nan;
            mv = m ? simple.getM(i) : nan;
        };
        double x, y, zv, mv;
        if (type != wkbCircularString) {
            for (int i = skip_first ? 1 : 0; i < n; ++i) {
                at(i, x, y, zv, mv);
                vertex(x, y, zv, mv);
            }
            return;
        }
        // The start is skipped only when it continues a part that already has vertices, since
        // r_.x.back() then already holds that shared point.
        if (n > 0 && !skip_first) {
            at(0, x, y, zv, mv);
            vertex(x, y, zv, mv);
        }
        // After the start, points come in pairs of interior point and end point: for n = 5 the
        // loop runs for i = 1 and 3, giving two arcs.
        for (int i = 1; i + 1 < n; i += 2) {
            shape::arc a;
            at(i, a.x, a.y, a.z, a.m);
            at(i + 1, x, y, zv, mv);
            // An arc that ends on its own start is a whole circle; its interior point is the point
            // across from the start.
            if (x == r_.x.back() && y == r_.y.back()) {
                full_circle(a, x, y, zv, mv);
                continue;
            }
            // add_arc runs before the end vertex is pushed, so the arc's start is the index of the
            // vertex it leaves.
            add_arc(a);
            vertex(x, y, zv, mv);
        }
    }

    void add_arc(shape::arc a)
    {
        a.start = int32_t(r_.x.size() - 1);
        // Absent dimensions are stored as 0, the same as decode and set_awareness give them.
        if (!r_.has_z) a.z = 0;
        if (!r_.has_m) a.m = 0;
        r_.arcs.push_back(a);
    }

    // A whole circle (the arc ends where it starts, `opposite` across from
    // it) has no direction of its own in its three points: OGR draws it
    // counter-clockwise. Written as two half circles it has one that a
    // reversed ring reverses, as polygon rings need.
    void full_circle(const shape::arc& opposite, double x, double y, double z, double m)
    {
        // The centre lies midway between the start and the opposite point, and the new interior
        // points lie a quarter turn either side. Start (2, 0), opposite (0, 0): centre (1, 0), v =
        // (1, 0), interior points (1, 1) then (1, -1), running counter-clockwise.
        const double cx = (x + opposite.x) / 2, cy = (y + opposite.y) / 2;
        const double vx = x - cx, vy = y - cy;
        // Interior Z and M are the mean of the two neighbouring end points; the start's values
        // come from the vertex already stored.
        const double z0 = r_.has_z ? r_.z.back() : 0, m0 = r_.has_m ? r_.m.back() : 0;
        shape::arc first{0, cx - vy, cy + vx, (z0 + opposite.z) / 2, (m0 + opposite.m) / 2};
        add_arc(first);
        // The opposite point becomes a real vertex between the halves, and the circle closes on
        // (x, y) again.
        vertex(opposite.x, opposite.y, opposite.z, opposite.m);
        shape::arc second{0, cx + vy, cy - vx, (opposite.z + z) / 2, (opposite.m + m) / 2};
        add_arc(second);
        vertex(x, y, z, m);
    }

    record& r_;
};

// ring_area is positive for counter-clockwise rings, so a ring is reversed when its sign disagrees
// with the wanted turn; a ring of zero area is never reversed.
void orient(record& r, std::size_t part, bool clockwise)
{
    const double area = shape::ring_area(r, part);
    if ((clockwise && area > 0) || (!clockwise && area < 0)) shape::reverse_part(r, part);
}

// An empty geometry gets NaN bounds instead of OGR's envelope for it.
void extent(record& r, const OGRGeometry& g)
{
    if (g.IsEmpty()) {
        r.xmin = r.ymin = r.xmax = r.ymax = nan;
        return;
    }
    OGREnvelope box;
    g.getEnvelope(&box);
    r.xmin = box.MinX;
    r.ymin = box.MinY;
    r.xmax = box.MaxX;
    r.ymax = box.MaxY;
}

// A run of vertices [begin, end] of one part as an OGR simple curve.
template <class Curve>
Curve* simple_curve(const record& r, std::size_t begin, std::size_t end)
{
    // The caller owns the new curve. Both ends are included, so begin 0 and end 4 copy 5 points; Z
    // and M arrays are passed only for columns the record has.
    auto* c = new Curve;
    const int n = int(end - begin + 1);
    c->setPoints(n, r.x.data() + begin, r.y.data() + begin, r.has_z ? r.z.data() + begin : nullptr,
                 r.has_m ? r.m.data() + begin : nullptr);
    return c;
}

// One circular string for vertices begin..end, where every segment is an arc; `arc` is the arc
// starting at begin, and each following arc starts one vertex later.
OGRCircularString* arc_run(const record& r, std::size_t begin, std::size_t end,
                           std::vector<shape::arc>::const_iterator arc)
{
    auto* c = new OGRCircularString;
    // Each arc adds its interior point and end vertex: begin 3 and end 5 give v3, arc, v4, arc,
    // v5, so 5 points.
    const int n = int(2 * (end - begin) + 1);
    c->setNumPoints(n, FALSE);
    int k = 0;
    auto put = [&](double x, double y, double z, double m) {
        // The overload follows the record's awareness, so Z and M are passed only when the record
        // has them.
        if (r.has_z && r.has_m) c->setPoint(k, x, y, z, m);
        else if (r.has_z) c->setPoint(k, x, y, z);
        else if (r.has_m) c->setPointM(k, x, y, m);
        else c->setPoint(k, x, y);
        ++k;
    };
    for (std::size_t i = begin; i < end; ++i, ++arc) {
        put(r.x[i], r.y[i], r.has_z ? r.z[i] : 0, r.has_m ? r.m[i] : 0);
        put(arc->x, arc->y, arc->z, arc->m);
    }
    put(r.x[end], r.y[end], r.has_z ? r.z[end] : 0, r.has_m ? r.m[end] : 0);
    return c;
}

// Part i as a line string (a linear ring for a plain polygon) or, when one
// of its segments is an arc, a compound curve of runs.
OGRCurve* part_curve(const record& r, std::size_t part, bool ring)
{
    // end is one past the part's last vertex. lower_bound relies on arcs being ordered by start;
    // the part counts as curved only if the first arc at or after begin starts before end.
    const std::size_t begin = r.part_begin(part), end = r.part_end(part);
    auto arc = std::lower_bound(r.arcs.begin(), r.arcs.end(), int32_t(begin),
                                [](const shape::arc& a, int32_t start) { return a.start < start; });
    const bool curved = arc != r.arcs.end() && std::size_t(arc->start) < end;
    if (!curved) {
        if (ring) return simple_curve<OGRLinearRing>(r, begin, end - 1);
        return simple_curve<OGRLineString>(r, begin, end - 1);
    }
    auto* compound = new OGRCompoundCurve;
    std::size_t i = begin;
    while (i + 1 < end) {
        std::size_t j = i;
        const bool is_arc = arc != r.arcs.end() && std::size_t(arc->start) == i;
        auto first_arc = arc;
        if (is_arc) {
            while (j + 1 < end && arc != r.arcs.end() && std::size_t(arc->start) == j) {
                ++j;
                ++arc;
            }
        } else {
            while (j + 1 < end && (arc == r.arcs.end() || std::size_t(arc->start) != j)) ++j;
        }
        OGRCurve* run = is_arc ? static_cast<OGRCurve*>(arc_run(r, i, j, first_arc))
                               : static_cast<OGRCurve*>(simple_curve<OGRLineString>(r, i, j));
        // The runs were cut from one vertex sequence, so they join exactly.
        compound->addCurveDirectly(run, 0);
        i = j;
    }
    return compound;
}

} // namespace

// Null, and any value outside the listed kinds, gives the null host type.
LONG host_type_of(shape::kind kind)
{
    switch (kind) {
    case shape::kind::point: return stelmar::geometry_type::point;
    case shape::kind::multipoint: return stelmar::geometry_type::multipoint;
    case shape::kind::polyline: return stelmar::geometry_type::polyline;
    case shape::kind::polygon: return stelmar::geometry_type::polygon;
    case shape::kind::null: break;
    }
    return stelmar::geometry_type::null;
}

// Unknown host types give an empty null record. A point returns before extent(), as point records
// store no box.
record record_of(LONG type, const OGRGeometry& g)
{
    record r;
    r.has_z = g.Is3D() != FALSE;
    r.has_m = g.IsMeasured() != FALSE;
    record_builder add(r);
    switch (type) {
    case stelmar::geometry_type::point:
        r.type = shape::kind::point;
        add.point(*g.toPoint());
        return r;
    case stelmar::geometry_type::multipoint:
        r.type = shape::kind::multipoint;
        // Each member is cast to the type the host type names, so the geometry must already be in
        // that canonical form.
        for (const OGRGeometry* p : *g.toGeometryCollection()) add.point(*p->toPoint());
        break;
    case stelmar::geometry_type::polyline:
        r.type = shape::kind::polyline;
        for (const OGRGeometry* c : *g.toGeometryCollection()) add.part(*c->toCurve());
        break;
    case stelmar::geometry_type::polygon:
        r.type = shape::kind::polygon;
        for (const OGRGeometry* s : *g.toGeometryCollection()) {
            const OGRCurvePolygon& polygon = *s->toCurvePolygon();
            if (polygon.IsEmpty()) continue;
            // i = -1 stands for the exterior ring; 0 upwards are the holes.
            for (int i = -1; i < polygon.getNumInteriorRings(); ++i) {
                const OGRCurve* ring = i < 0 ? polygon.getExteriorRingCurve() : polygon.getInteriorRingCurve(i);
                if (ring == nullptr) continue;
                const std::size_t parts = r.parts.size();
                add.part(*ring);
                // orient runs only when the ring added a part, since an empty ring adds none;
                // exterior rings become clockwise, holes counter-clockwise.
                if (r.parts.size() > parts) orient(r, parts, i < 0);
            }
        }
        break;
    default: return record{};
    }
    extent(r, g);
    return r;
}

std::unique_ptr<OGRGeometry> shape_of(const record& r)
{
    std::unique_ptr<OGRGeometry> g;
    switch (r.type) {
    case shape::kind::null: return nullptr;
    case shape::kind::point: {
        auto p = std::make_unique<OGRPoint>();
        // A point record with no vertex gives a point with NaN coordinates.
        p->setX(r.x.empty() ? nan : r.x[0]);
        p->setY(r.y.empty() ? nan : r.y[0]);
        if (r.has_z) p->setZ(r.z.empty() ? nan : r.z[0]);
        if (r.has_m) p->setM(r.m.empty() ? nan : r.m[0]);
        g = std::move(p);
        break;
    }
    case shape::kind::multipoint: {
        auto points = std::make_unique<OGRMultiPoint>();
        for (std::size_t i = 0; i < r.vertex_count(); ++i) {
            auto* p = new OGRPoint;
            p->setX(r.x[i]);
            p->setY(r.y[i]);
            if (r.has_z) p->setZ(r.z[i]);
            if (r.has_m) p->setM(r.m[i]);
            points->addGeometryDirectly(p);
        }
        g = std::move(points);
        break;
    }
    case shape::kind::polyline: {
        std::unique_ptr<OGRGeometryCollection> lines;
        // Any arc in the record makes every part go into a multicurve, straight parts included.
        if (r.arcs.empty()) lines = std::make_unique<OGRMultiLineString>();
        else lines = std::make_unique<OGRMultiCurve>();
        for (std::size_t i = 0; i < r.parts.size(); ++i) lines->addGeometryDirectly(part_curve(r, i, false));
        g = std::move(lines);
        break;
    }
    case shape::kind::polygon: {
        const bool curved = !r.arcs.empty();
        std::unique_ptr<OGRGeometryCollection> surfaces;
        if (curved) surfaces = std::make_unique<OGRMultiSurface>();
        else surfaces = std::make_unique<OGRMultiPolygon>();
        OGRCurvePolygon* current = nullptr;
        for (std::size_t i = 0; i < r.parts.size(); ++i) {
            // The first ring always starts a polygon. After that, a ring of positive area
            // (counter-clockwise) is a hole of the current polygon, and any other ring starts a
            // new one.
            const bool hole = current != nullptr && shape::ring_area(r, i) > 0;
            if (!hole) {
                current = curved ? new OGRCurvePolygon : new OGRPolygon;
                surfaces->addGeometryDirectly(current);
            }
            // Plain polygons take linear rings; curved ones take line strings or compound curves.
            OGRCurve* ring = part_curve(r, i, !curved);
            // Rings are closed (the codec checks), so OGR takes every one.
            if (current->addRingDirectly(ring) != OGRERR_NONE) delete ring;
        }
        g = std::move(surfaces);
        break;
    }
    }
    g->set3D(r.has_z);
    g->setMeasured(r.has_m);
    return g;
}

void set_awareness(record& r, bool has_z, bool has_m)
{
    // For one dimension: when it is wanted and missing, every vertex and arc gets NaN; when it is
    // dropped, the column is cleared and arc values are set to 0. `member` selects the arc's z or
    // m.
    auto adjust = [&](bool want, bool& has, std::vector<double>& values, auto member) {
        if (want == has) return;
        has = want;
        if (want) values.assign(r.x.size(), nan);
        else values.clear();
        for (shape::arc& a : r.arcs) a.*member = want ? nan : 0.0;
    };
    adjust(has_z, r.has_z, r.z, &shape::arc::z);
    adjust(has_m, r.has_m, r.m, &shape::arc::m);
}

} // namespace host
