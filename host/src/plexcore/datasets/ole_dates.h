// Stored dates and times as OLE dates: days since 1899-12-30 with the time of
// day as the fraction. Before that day the whole part is negative and the
// fraction still counts forward from midnight, so it is subtracted:
// 1899-12-29 06:00 is -1.25. Time-zone offsets are not applied: the clock
// time as stored is the host's date.
#pragma once

#include <cstdint>

namespace host {

// 1899-12-30, OLE's day 0, counted from 1970-01-01.
inline constexpr int64_t ole_day_zero = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int year, int month, int day) noexcept;

// `day` counted from 1970-01-01, `seconds` of that day in [0, 86400).
double ole_date(int64_t day, double seconds) noexcept;

// Broken-down clock time (seconds may carry a fraction).
double ole_date(int year, int month, int day, int hour, int minute, double seconds) noexcept;

// Seconds since 1970-01-01 00:00, possibly negative or fractional.
double ole_date_of_seconds(double seconds) noexcept;

// A count of `units_per_second` units since 1970-01-01 00:00 (Arrow's
// timestamps: 1, 1000, 1000000, 1000000000).
double ole_date_of_units(int64_t units, int64_t units_per_second) noexcept;

} // namespace host
