#include "geometry/geometry_classes.h"

#include <limits>

namespace host {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class point_object final : public geometry_object<point_object, stelmar::point> {
public:
    explicit point_object(std::unique_ptr<OGRGeometry> shape)
        : geometry_object(stelmar::geometry_type::point, std::move(shape))
    {
    }

    HRESULT get_x(double* x) override { return read(x, point().IsEmpty() ? nan : point().getX()); }
    HRESULT get_y(double* y) override { return read(y, point().IsEmpty() ? nan : point().getY()); }
    HRESULT get_z(double* z) override { return read(z, has_z() ? point().getZ() : nan); }
    HRESULT get_m(double* m) override { return read(m, has_m() ? point().getM() : nan); }

    HRESULT put_x(double x) override
    {
        changed_point().setX(x);
        return S_OK;
    }
    HRESULT put_y(double y) override
    {
        changed_point().setY(y);
        return S_OK;
    }
    HRESULT put_z(double z) override
    {
        if (!has_z()) return report_failure(E_UNEXPECTED, u"the point is not Z-aware");
        changed_point().setZ(z);
        return S_OK;
    }
    HRESULT put_m(double m) override
    {
        if (!has_m()) return report_failure(E_UNEXPECTED, u"the point is not M-aware");
        changed_point().setM(m);
        return S_OK;
    }
    HRESULT put_coords(double x, double y) override
    {
        OGRPoint& p = changed_point();
        p.setX(x);
        p.setY(y);
        return S_OK;
    }
    HRESULT query_coords(double* x, double* y) override
    {
        if (x == nullptr || y == nullptr) return E_POINTER;
        const bool empty = point().IsEmpty();
        *x = empty ? nan : point().getX();
        *y = empty ? nan : point().getY();
        return S_OK;
    }

private:
    const OGRPoint& point() const { return *shape().toPoint(); }
    OGRPoint& changed_point() { return *change().toPoint(); }
    static HRESULT read(double* out, double value)
    {
        if (out == nullptr) return E_POINTER;
        *out = value;
        return S_OK;
    }
};

} // namespace

HRESULT create_point_object(std::unique_ptr<OGRGeometry> shape, REFIID riid, void** out)
{
    return point_object::create_instance(riid, out, std::move(shape));
}

} // namespace host
