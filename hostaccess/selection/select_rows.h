// A table selection: the rows of a dataset's table that match a where
// clause, optionally only those selected in the layer that was opened, read
// into columns.
#pragma once

#include "column_record.h"
#include "dataset_object.h"
#include "sr_spec.h"
#include "wide_string.h"

#include <vector>

namespace tess {

// Reads `fields` (in output order, also the column names) of the object's
// table, or of a mosaic dataset's catalog, through read_cursor_columns. An
// empty where_clause selects every row. With `selected`, an object opened
// from a layer or table view reads only the rows selected in it (none when
// the selection is empty); an object without a selection reads every row.
//
// Empty when fields is empty, when there is no table (the error object then
// says what the dataset is), or when the query cannot be made or run; a host
// failure leaves the host's description in the thread's error object. The records belong to the caller. `object` must be
// one this library made. Throws as read_cursor_columns does.
std::vector<column_record*> select_rows(dataset_object& object, const std::vector<wide_string>& fields,
                                        const wide_string& where_clause, bool selected, const sr_spec& sr,
                                        bool densify, int geometry_format);

} // namespace tess
