#include "geometry/geometry_classes.h"

#include "module_lock.h"

#include <array>
#include <cstddef>
#include <limits>

namespace host {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class point_object;

// Writers make one point per row and readers hand one out per row, each
// released before the next is made: a thread keeps the last few points
// released on it and makes its next empty points from them, without an
// allocation. A kept point counts as no live object of the server.
class released_points {
public:
    ~released_points();
    point_object* take() noexcept { return count_ == 0 ? nullptr : kept_[--count_]; }
    bool keep(point_object* point) noexcept
    {
        if (closed_ || count_ == kept_.size()) return false;
        kept_[count_++] = point;
        return true;
    }

private:
    std::array<point_object*, 8> kept_{};
    std::size_t count_ = 0;
    bool closed_ = false; // the thread is ending: points released now are deleted
};

thread_local released_points released;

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

    // Takes the place of delete for the last reference (com_object.h).
    static void recycle(point_object* point) noexcept
    {
        if (!point->renew() || !released.keep(point)) {
            delete point;
            return;
        }
        object_destroyed();
    }
    // A released point made empty again, or null.
    static point_object* reused() noexcept
    {
        point_object* point = released.take();
        if (point != nullptr) object_created();
        return point;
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

released_points::~released_points()
{
    closed_ = true;
    // Destroying a kept point uncounts it once more.
    while (point_object* point = take()) {
        object_created();
        delete point;
    }
}

} // namespace

HRESULT create_point_object(std::unique_ptr<OGRGeometry> shape, REFIID riid, void** out)
{
    if (shape != nullptr || out == nullptr) return point_object::create_instance(riid, out, std::move(shape));
    point_object* point = point_object::reused();
    if (point == nullptr) return point_object::create_instance(riid, out, nullptr);
    return point_object::hand_out_made(point, riid, out);
}

} // namespace host
