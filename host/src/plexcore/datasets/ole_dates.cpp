#include "datasets/ole_dates.h"

#include <cmath>

namespace host {
namespace {
constexpr int64_t ole_day_of_1970 = -ole_day_zero;
constexpr double seconds_per_day = 86400.0;

int64_t floor_div(int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

int64_t days_from_civil(int year, int month, int day) noexcept
{
    // Days from civil, counting years from March so that leap days end a year.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    const int64_t era = floor_div(y, 400);
    const int64_t year_of_era = y - era * 400;
    const int64_t m = month;
    const int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

double ole_date(int64_t day, double seconds) noexcept
{
    const int64_t ole_day = day + ole_day_of_1970;
    const double fraction = seconds / seconds_per_day;
    return ole_day >= 0 ? double(ole_day) + fraction : double(ole_day) - fraction;
}

double ole_date(int year, int month, int day, int hour, int minute, double seconds) noexcept
{
    return ole_date(days_from_civil(year, month, day), hour * 3600.0 + minute * 60.0 + seconds);
}

double ole_date_of_seconds(double seconds) noexcept
{
    const double day = std::floor(seconds / seconds_per_day);
    return ole_date(int64_t(day), seconds - day * seconds_per_day);
}

double ole_date_of_units(int64_t units, int64_t units_per_second) noexcept
{
    if (units_per_second == 1000) {
        // Milliseconds, what GDAL's streams give: constant divisors.
        const int64_t day = floor_div(units, int64_t(86400000));
        const int64_t ms = units - day * 86400000;
        // Whole seconds, what stamps mostly are, by integer division: the
        // quotient is exact either way, and a division of doubles is most of
        // the cost of a date.
        return ole_date(day, ms % 1000 == 0 ? double(ms / 1000) : double(ms) / 1000.0);
    }
    const int64_t units_per_day = units_per_second * 86400;
    const int64_t day = floor_div(units, units_per_day);
    const int64_t rest = units - day * units_per_day;
    return ole_date(day, double(rest) / double(units_per_second));
}

} // namespace host
