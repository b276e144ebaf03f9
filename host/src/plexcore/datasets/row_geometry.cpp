#include "datasets/row_geometry.h"

#include "geometry/canonical_shape.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_object.h"
#include "host_error.h"

#include <ogr_geometry.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace host {
namespace {

// WKB is read as it lies in memory.
static_assert(std::endian::native == std::endian::little);

void put_null(VARIANT* out)
{
    out->vt = VT_NULL;
}

bool host_type(LONG type)
{
    return type >= stelmar::geometry_type::point && type <= stelmar::geometry_type::polygon;
}

// A point as nearly every store writes it: little-endian ISO WKB of just the
// field's dimensions, x and y numbers. Its coordinates are read without OGR's
// reader; anything else (other byte order or type code, NaN x or y, too few
// bytes) is left to it. z and m are 0 when the point has none, as OGR reads
// them.
struct plain_point {
    double x = 0, y = 0, z = 0, m = 0;
};

bool read_plain_point(const std::uint8_t* wkb, std::size_t size, bool has_z, bool has_m, plain_point& point)
{
    const std::size_t needed = 5 + 8 * (2 + std::size_t(has_z) + std::size_t(has_m));
    if (size < needed || wkb[0] != 1) return false;
    std::uint32_t type = 0;
    std::memcpy(&type, wkb + 1, 4);
    if (type != 1u + (has_z ? 1000u : 0u) + (has_m ? 2000u : 0u)) return false;
    const std::uint8_t* at = wkb + 5;
    std::memcpy(&point.x, at, 8);
    std::memcpy(&point.y, at + 8, 8);
    at += 16;
    if (has_z) {
        std::memcpy(&point.z, at, 8);
        at += 8;
    }
    if (has_m) std::memcpy(&point.m, at, 8);
    return !std::isnan(point.x) && !std::isnan(point.y);
}

} // namespace

geometry_core* row_geometry::reusable() const
{
    // Read, not probed with AddRef/Release: two atomic updates per row.
    return last_core_ != nullptr && last_core_->references() == 1 ? last_core_ : nullptr;
}

geometry_core* row_geometry::reusable_point() const
{
    if (field_.type != stelmar::geometry_type::point) return nullptr;
    geometry_core* core = reusable();
    return core != nullptr && core->type() == stelmar::geometry_type::point ? core : nullptr;
}

void row_geometry::refresh_reference(geometry_core& core) const
{
    // A caller may have projected the geometry it was given.
    if (core.reference() != field_.reference.p) core.set_reference(field_.reference);
}

HRESULT row_geometry::hand_out_last(VARIANT* out)
{
    last_.p->AddRef();
    out->vt = VT_UNKNOWN;
    out->punkVal = last_.p;
    return S_OK;
}

HRESULT row_geometry::hand_out_new(stelmar::geometry* shape, VARIANT* out)
{
    last_ = shape;
    last_core_ = dynamic_cast<geometry_core*>(shape);
    return hand_out_last(out);
}

HRESULT row_geometry::put(std::unique_ptr<OGRGeometry> shape, bool reuse, VARIANT* out)
{
    if (shape == nullptr) {
        put_null(out);
        return S_OK;
    }
    LONG type = field_.type;
    bool has_z = field_.has_z, has_m = field_.has_m;
    std::unique_ptr<OGRGeometry> canonical;
    const LONG own_type = host_type_of(*shape);
    if (host_type(type) && own_type != type) {
        // Another type than the field's (a point in a multipoint field): the
        // field's type when it converts, else the geometry's own.
        canonical = canonical_shape(type, std::unique_ptr<OGRGeometry>(shape->clone()), has_z, has_m);
        if (canonical == nullptr) type = own_type;
    }
    if (!host_type(type)) {
        // A field of no single host type: the geometry's own type.
        type = own_type;
        has_z = shape->Is3D() != FALSE;
        has_m = shape->IsMeasured() != FALSE;
    }
    if (canonical == nullptr && host_type(type)) canonical = canonical_shape(type, std::move(shape), has_z, has_m);
    if (canonical == nullptr) {
        // Collections, TINs and the like: nothing the host can hold.
        put_null(out);
        return S_OK;
    }
    geometry_core* core = reuse ? reusable() : nullptr;
    if (core != nullptr && core->type() == type) {
        core->replace(std::move(canonical));
        refresh_reference(*core);
        return hand_out_last(out);
    }
    CComPtr<stelmar::geometry> made;
    const HRESULT hr = make_geometry(type, std::move(canonical), has_z, has_m, field_.reference, &made);
    if (FAILED(hr)) return hr;
    return hand_out_new(made, out);
}

HRESULT row_geometry::put_copy(const OGRGeometry* shape, bool reuse, VARIANT* out)
{
    if (shape == nullptr) {
        put_null(out);
        return S_OK;
    }
    // Points, the common case, are copied into the previous point in place.
    geometry_core* core = reuse && wkbFlatten(shape->getGeometryType()) == wkbPoint && !shape->IsEmpty()
                              ? reusable_point()
                              : nullptr;
    if (core == nullptr) return put(std::unique_ptr<OGRGeometry>(shape->clone()), reuse, out);
    const OGRPoint& from = *shape->toPoint();
    OGRPoint& to = *core->change().toPoint();
    // setZ and setM make the point aware; only awareness the field lacks is
    // taken away (no call into OGR for the usual point).
    if (!field_.has_z && to.Is3D()) to.set3D(FALSE);
    if (!field_.has_m && to.IsMeasured()) to.setMeasured(FALSE);
    to.setX(from.getX());
    to.setY(from.getY());
    if (field_.has_z) to.setZ(from.Is3D() ? from.getZ() : std::numeric_limits<double>::quiet_NaN());
    if (field_.has_m) to.setM(from.IsMeasured() ? from.getM() : std::numeric_limits<double>::quiet_NaN());
    refresh_reference(*core);
    return hand_out_last(out);
}

HRESULT row_geometry::put_wkb(const std::uint8_t* wkb, std::size_t size, bool reuse, VARIANT* out)
{
    // Points, the common case, are read into the previous point in place.
    if (size >= 5) {
        geometry_core* core = reuse ? reusable_point() : nullptr;
        if (core != nullptr) {
            OGRGeometry& shape = core->change();
            if (plain_point p; read_plain_point(wkb, size, field_.has_z, field_.has_m, p)) {
                // The state OGR's reader leaves: flags of the point's own
                // dimensions, which are the field's.
                OGRPoint& to = *shape.toPoint();
                to.setZ(p.z);
                to.setM(p.m);
                if (!field_.has_z) to.set3D(FALSE);
                if (!field_.has_m) to.setMeasured(FALSE);
                to.setX(p.x);
                to.setY(p.y);
                refresh_reference(*core);
                return hand_out_last(out);
            }
            std::size_t consumed = 0;
            if (shape.importFromWkb(wkb, size, wkbVariantIso, consumed) == OGRERR_NONE) {
                if ((shape.Is3D() != FALSE) != field_.has_z || (shape.IsMeasured() != FALSE) != field_.has_m)
                    set_awareness(shape, field_.has_z, field_.has_m);
                refresh_reference(*core);
                return hand_out_last(out);
            }
            // Not a point after all: the general path below refills it.
        }
    }
    OGRGeometry* parsed = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb, nullptr, &parsed, size, wkbVariantIso) != OGRERR_NONE) {
        delete parsed;
        return report_failure(E_FAIL, u"a stored geometry is not valid WKB");
    }
    return put(std::unique_ptr<OGRGeometry>(parsed), reuse, out);
}

} // namespace host
