// Column records into R columns, shared by table.select and the raster
// attribute table. Each record is copied once, straight from its CoTaskMem
// buffers into its R vector, and freed as soon as it is converted, so a large
// selection never exists three times over.
#pragma once

#include "column_record.h"
#include "r/r_api.h"
#include "r/r_protect.h"
#include "wide_string.h"

#include "winc/propvariant.h"

#include <vector>

namespace tess::r {

struct r_columns {
    // One value per record, in record order, protected through the caller's
    // counter.
    std::vector<SEXP> values;
    // The records' names, moved out of them.
    std::vector<wide_string> names;
};

// Converts every record in order, then sets its entry to null and frees it;
// null entries are skipped. The values come as propvariant_to_r gives them,
// with the record's part names as names(), its attributes (WKT and WKID of a
// geometry column's output spatial reference) and, for a date column, the
// class c("POSIXt", "POSIXct"). An R error while converting (memory) is
// thrown as r_error; the records not yet converted stay in the vector.
r_columns columns_to_r(std::vector<column_record*>& records, protect_counter& protect);

// columns_to_r as an R list named by the columns' names (an empty name gives
// NA). The list is unprotected.
SEXP columns_to_r_list(std::vector<column_record*>& records);

} // namespace tess::r
