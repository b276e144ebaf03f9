// Reading a host cursor into columns: one builder per requested field, chosen
// by the field's type and the geometry format, filled row by row and finished
// into column records.
#pragma once

#include "column_record.h"
#include "sr_spec.h"
#include "wide_string.h"

#include <cstddef>
#include <vector>

namespace stelmar {
struct cursor;
}

namespace tess {

// One record per requested field that gives a column, in the order of
// `fields`; names the cursor lacks, and Blob and Raster fields, give none.
// Geometries are projected into the reference `sr` names and the geometry
// columns carry its WKT and WKID; a reference that cannot be made leaves
// geometries as they are, without those attributes. geometry_format: 0
// coordinates for points and shape buffers for the rest, 1 WKB, 2 JSON, 3
// JSON with the spatial reference; any other value counts as 0.
//
// Every column has one entry per row read. A value read that fails ends the
// read as a failure: the result is empty and the host's description stays in
// the thread's error object; a column that cannot grow does the same with
// "out of memory". The end of the cursor (next_row answering anything but
// S_OK) ends the read normally. When no requested field gives a column and
// some are not in the cursor, the result is empty and the error text names
// them ("field 'x' not found"). The cursor is borrowed. Throws what the
// builders and records throw (std::bad_alloc), having freed everything.
// `expected_rows`, when known, sizes the columns before the first row.
std::vector<column_record*> read_cursor_columns(stelmar::cursor* rows, const std::vector<wide_string>& fields,
                                                const sr_spec& sr, bool densify, int geometry_format,
                                                size_t expected_rows = 0);

} // namespace tess
