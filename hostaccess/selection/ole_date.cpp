#include "selection/ole_date.h"

#include "selection/missing_values.h"

#include <cmath>
#include <cstdint>

namespace tess {

namespace {
constexpr int64_t unix_epoch_day = 25569; // OLE day number of 1970-01-01
constexpr int64_t seconds_per_day = 86400;
} // namespace

double ole_date_to_seconds(double date) noexcept
{
    if (std::isnan(date)) return date;
    // The truncation to a 32-bit day is the host's arithmetic; outside that
    // range it would be undefined, and no host date comes near it.
    if (!(date > -2147483649.0 && date < 2147483648.0)) return missing_real();
    const int32_t day = static_cast<int32_t>(date);
    // Before 1899-12-30 the day is negative but the fraction still counts
    // forward from midnight, so its absolute value is the time of day.
    const auto time_of_day = static_cast<int32_t>(std::fabs(date - day) * seconds_per_day + 0.5);
    return static_cast<double>((day - unix_epoch_day) * seconds_per_day + time_of_day);
}

} // namespace tess
