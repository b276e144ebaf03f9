// Making host geometries: the classes' own creation, the factory and the
// entry points for Plexcore's other classes (geometry_object.h).
#include "geometry/geometry_object.h"

#include "com_object.h"
#include "geometry/canonical_shape.h"
#include "geometry/geometry_classes.h"

#include <ogr_geometry.h>

#include <string>

namespace host {
namespace {

// *out is cleared before the guarded call, so callers see null on every failure, including an
// exception turned into an HRESULT.
HRESULT create_empty(LONG type, REFIID riid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // A null shape makes the object build the empty shape of the type; for a point,
    // create_geometry_object may instead hand back a released point reused on this thread.
    return guarded_call([&] { return create_geometry_object(type, nullptr, riid, out); });
}

class geometry_factory_object final : public com_object<geometry_factory_object, stelmar::geometry_factory> {
public:
    HRESULT create_geometry(LONG type, stelmar::geometry** made) override
    {
        if (made == nullptr) return E_POINTER;
        // Types outside point to polygon give E_NOTIMPL here, not E_INVALIDARG; for example, type
        // 0 reports "not 0".
        if (type < stelmar::geometry_type::point || type > stelmar::geometry_type::polygon)
            return report_failure(E_NOTIMPL, "the geometry factory makes types 1 to 4, not " + std::to_string(type));
        return create_empty(type, winc::iid_of<stelmar::geometry>(), reinterpret_cast<void**>(made));
    }
};

} // namespace

geometry_core* core_of(stelmar::geometry* shape)
{
    // A geometry not made by this host does not answer core_access, so the query fails and null is
    // returned.
    CComQIPtr<core_access> access(shape);
    return access ? &access->core() : nullptr;
}

HRESULT make_geometry(std::unique_ptr<OGRGeometry> shape, stelmar::spatial_reference* sr, stelmar::geometry** out)
{
    if (out == nullptr) return E_POINTER;
    if (shape == nullptr) return report_failure(E_INVALIDARG, u"no geometry to wrap");
    const LONG type = host_type_of(*shape);
    // host_type_of gives the null type for OGR types with no host class, such as a
    // GeometryCollection, which fails here.
    if (type == stelmar::geometry_type::null)
        return report_failure(E_INVALIDARG,
                              std::string("a ") + shape->getGeometryName() + " is not a host geometry type");
    // Awareness is read from the OGR shape before it is moved, and the typed overload carries it
    // through.
    const bool has_z = shape->Is3D() != FALSE, has_m = shape->IsMeasured() != FALSE;
    return make_geometry(type, std::move(shape), has_z, has_m, sr, out);
}

HRESULT make_geometry(LONG type, std::unique_ptr<OGRGeometry> shape, bool has_z, bool has_m,
                      stelmar::spatial_reference* sr, stelmar::geometry** out)
{
    if (out == nullptr) return E_POINTER;
    return guarded_call([&]() -> HRESULT {
        if (type < stelmar::geometry_type::point || type > stelmar::geometry_type::polygon)
            return report_failure(E_INVALIDARG, "geometry type " + std::to_string(type) + " is not 1 to 4");
        // The name is taken before the shape is moved into canonical_shape, because the failure
        // text below needs it.
        std::string name = shape ? shape->getGeometryName() : "";
        std::unique_ptr<OGRGeometry> canonical = shape ? canonical_shape(type, std::move(shape), has_z, has_m)
                                                       : empty_shape(type, has_z, has_m);
        // canonical_shape returns null when the shape cannot become the requested type, for
        // example a point asked to be a polygon.
        if (canonical == nullptr)
            return report_failure(E_INVALIDARG, "a " + name + " does not convert to geometry type " +
                                                    std::to_string(type));
        stelmar::geometry* made = nullptr;
        HRESULT hr = create_geometry_object(type, std::move(canonical), winc::iid_of<stelmar::geometry>(),
                                            reinterpret_cast<void**>(&made));
        if (FAILED(hr)) return hr;
        // A null sr leaves the new geometry without a spatial reference.
        if (sr != nullptr) made->put_spatial_reference(sr);
        *out = made;
        return S_OK;
    });
}

const OGRGeometry* ogr_geometry(stelmar::geometry* shape)
{
    // Both a null pointer and a geometry without a host core give null.
    const geometry_core* core = shape ? core_of(shape) : nullptr;
    return core ? &core->shape() : nullptr;
}

} // namespace host

namespace plexcore {

// The entry points for Plexcore's other classes each make an empty geometry of one fixed type.
HRESULT create_point(REFIID riid, void** out) { return host::create_empty(stelmar::geometry_type::point, riid, out); }
HRESULT create_multipoint(REFIID riid, void** out)
{
    return host::create_empty(stelmar::geometry_type::multipoint, riid, out);
}
HRESULT create_polyline(REFIID riid, void** out)
{
    return host::create_empty(stelmar::geometry_type::polyline, riid, out);
}
HRESULT create_polygon(REFIID riid, void** out)
{
    return host::create_empty(stelmar::geometry_type::polygon, riid, out);
}
HRESULT create_geometry_factory(REFIID riid, void** out)
{
    return host::geometry_factory_object::create_instance(riid, out);
}

} // namespace plexcore
