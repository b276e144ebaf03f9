// R date-times into the host's dates.
#pragma once

namespace tess::r {

// Seconds since 1970-01-01 UTC into an OLE automation date (days since
// 1899-12-30, with the time of day as a positive fraction also before that
// day). NaN (NA) comes back unchanged.
double posixct_to_ole_date(double seconds);

} // namespace tess::r
