// The storage grid a reference carries beside its coordinate system: domains,
// resolutions, tolerances and the precision flag. GDAL has no such thing; the
// host keeps it as plain state that only its own callers set and read.
#pragma once

namespace plexcore {

struct axis_grid {
    double origin = 0;
    double extent = 0;
    double resolution = 0;
    double tolerance = 0;
};

// The defaults follow the coordinate system's units. High precision stores
// a tenth of a millimetre (or its angular equivalent); low precision spreads
// 2^31 - 1 steps over the domain. A tolerance is ten resolutions.
class reference_grid {
public:
    enum class units { unknown, angular, linear };

    // `metres_or_radians` is the size of one unit: metres for linear units,
    // radians for angular ones; ignored for unknown units.
    reference_grid(units kind, double metres_or_radians);

    void set_default_domain();
    void set_default_xy_resolution();
    void set_default_z_resolution();
    void set_default_m_resolution();
    void set_default_xy_tolerance() { x_.tolerance = y_.tolerance = 10 * x_.resolution; }
    void set_default_z_tolerance() { z_.tolerance = 10 * z_.resolution; }
    void set_default_m_tolerance() { m_.tolerance = 10 * m_.resolution; }

    bool high_precision() const { return high_precision_; }
    void set_high_precision(bool high) { high_precision_ = high; }

    const axis_grid& x() const { return x_; }
    const axis_grid& y() const { return y_; }
    const axis_grid& z() const { return z_; }
    const axis_grid& m() const { return m_; }

private:
    double fine_step() const;
    double step_over(const axis_grid& axis, double fine) const;

    units units_;
    double unit_size_;
    bool high_precision_ = false;
    axis_grid x_, y_, z_, m_;
};

} // namespace plexcore
