// GDAL 3.6's file geodatabase driver reads every stored time before 1970 one
// second late (the stored day count is exact; its conversion rounds toward
// 1970). Whether the linked GDAL does is found out once per process by
// writing and reading back one date in memory, so a GDAL that reads them
// right is left alone.
#pragma once

namespace host {

bool gdb_reads_early_dates_late();

} // namespace host
