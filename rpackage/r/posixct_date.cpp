#include "r/posixct_date.h"

#include <cmath>

namespace tess::r {
namespace {

constexpr double seconds_per_day = 86400.0;
// 1970-01-01 as an OLE date.
constexpr double unix_epoch_days = 25569.0;
// 1899-12-31 00:00:01 UTC: before it, OLE dates count whole days backwards
// and keep the time of day as a positive fraction.
constexpr double first_plain_second = -2209075199.0;

} // namespace

double posixct_to_ole_date(double seconds)
{
    if (std::isnan(seconds)) return seconds;
    if (seconds >= first_plain_second) return seconds / seconds_per_day + unix_epoch_days;
    const double d = -seconds / seconds_per_day;
    const double f = d - std::trunc(d);
    return unix_epoch_days - std::ceil(d) + (f > 1e-6 ? f - 1 : 0);
}

} // namespace tess::r
