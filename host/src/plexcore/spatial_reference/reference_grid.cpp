/*
 * Computes a reference_grid's default domains and resolutions from its unit kind and unit size.
 * The x/y domain is a fixed half width in metres or degrees, converted to the grid's own units,
 * while z and m get a fixed domain. Resolutions read the extent, so the domain must be set first,
 * and the tolerances read the resolutions.
 */
#include "reference_grid.h"

#include <initializer_list>
#include <numbers>

namespace plexcore {
namespace {

constexpr double earth_radius_m = 6378137.0;
constexpr double fine_step_m = 0.0001;
constexpr double low_precision_steps = 2147483647.0;
// Wide enough for any projected coordinate on Earth (Web Mercator reaches
// about 2e7 m) with room for false eastings and northings.
constexpr double linear_half_width_m = 1.0e8;
// Degrees beyond the +-180 / +-90 range keep shifted longitudes storable.
constexpr double angular_half_width_deg = 400.0;
constexpr double zm_origin = -100000.0;
constexpr double zm_extent = 2.0e9;

} // namespace

// A unit size that is not positive falls back to 1, so the divisions below never divide by zero or
// flip sign.
reference_grid::reference_grid(units kind, double metres_or_radians)
    : units_(kind), unit_size_(metres_or_radians > 0 ? metres_or_radians : 1.0)
{
}

void reference_grid::set_default_domain()
{
    double half_width = linear_half_width_m;
    if (units_ == units::angular)
        half_width = angular_half_width_deg * (std::numbers::pi / 180.0) / unit_size_;
    else if (units_ == units::linear)
        half_width = linear_half_width_m / unit_size_;
    for (axis_grid* axis : {&x_, &y_}) {
        axis->origin = -half_width;
        axis->extent = 2 * half_width;
    }
    for (axis_grid* axis : {&z_, &m_}) {
        axis->origin = zm_origin;
        axis->extent = zm_extent;
    }
}

double reference_grid::fine_step() const
{
    // 0.0001 m of arc over the Earth's radius gives radians, then units: about 8.98e-10 for
    // degrees.
    if (units_ == units::angular) return fine_step_m / earth_radius_m / unit_size_;
    if (units_ == units::linear) return fine_step_m / unit_size_;
    return fine_step_m;
}

double reference_grid::step_over(const axis_grid& axis, double fine) const
{
    // An extent of zero or less falls back to the fine step. In low precision, an extent of 2e8 m
    // gives about 0.093 m per step.
    if (high_precision_ || axis.extent <= 0) return fine;
    return axis.extent / low_precision_steps;
}

void reference_grid::set_default_xy_resolution()
{
    x_.resolution = y_.resolution = step_over(x_, fine_step());
}

// z and m use the metre step whatever the x/y units.
void reference_grid::set_default_z_resolution() { z_.resolution = step_over(z_, fine_step_m); }

void reference_grid::set_default_m_resolution() { m_.resolution = step_over(m_, fine_step_m); }

} // namespace plexcore
