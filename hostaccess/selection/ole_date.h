// OLE dates (days since 1899-12-30, the fraction the time of day) as the
// seconds since 1970-01-01 00:00 that R's date-time class counts.
#pragma once

namespace tess {

// NaN passes through. No time-zone shift is applied: host dates carry none.
// Dates outside the 32-bit day range give R's real NA.
double ole_date_to_seconds(double date) noexcept;

} // namespace tess
