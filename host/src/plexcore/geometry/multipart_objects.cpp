/*
 * Defines the COM classes for multipoints, polylines and polygons, and the one dispatch that turns
 * a host type 1 to 4 into an object of its class. Polylines and polygons derive from the curved
 * base, while multipoints derive from the plain one. Points go through create_point_object, which
 * can reuse released points.
 */
#include "geometry/geometry_classes.h"

namespace host {
namespace {

class multipoint_object final : public geometry_object<multipoint_object> {
public:
    explicit multipoint_object(std::unique_ptr<OGRGeometry> shape)
        : geometry_object(stelmar::geometry_type::multipoint, std::move(shape))
    {
    }
};

class polyline_object final : public curved_geometry_object<polyline_object> {
public:
    explicit polyline_object(std::unique_ptr<OGRGeometry> shape)
        : curved_geometry_object(stelmar::geometry_type::polyline, std::move(shape))
    {
    }
};

class polygon_object final : public curved_geometry_object<polygon_object> {
public:
    explicit polygon_object(std::unique_ptr<OGRGeometry> shape)
        : curved_geometry_object(stelmar::geometry_type::polygon, std::move(shape))
    {
    }
};

} // namespace

// Declared here without a header; its definition lives with the point class.
HRESULT create_point_object(std::unique_ptr<OGRGeometry> shape, REFIID riid, void** out);

HRESULT create_geometry_object(LONG type, std::unique_ptr<OGRGeometry> shape, REFIID riid, void** out)
{
    switch (type) {
    case stelmar::geometry_type::point: return create_point_object(std::move(shape), riid, out);
    case stelmar::geometry_type::multipoint: return multipoint_object::create_instance(riid, out, std::move(shape));
    case stelmar::geometry_type::polyline: return polyline_object::create_instance(riid, out, std::move(shape));
    case stelmar::geometry_type::polygon: return polygon_object::create_instance(riid, out, std::move(shape));
    default:
        // out is cleared for an unknown type, so callers never see a stale pointer; for example,
        // type 5 fails with "geometry type 5 is not 1 to 4".
        if (out != nullptr) *out = nullptr;
        return report_failure(E_INVALIDARG, "geometry type " + std::to_string(type) + " is not 1 to 4");
    }
}

} // namespace host
