// How many rows tess_write writes from its data, and the columns that cannot
// give one value per row.
#pragma once

#include "r/r_api.h"
#include "wide_string.h"

#include <optional>
#include <string>
#include <vector>

namespace tess::r {

// A data frame's own row count, the length of its row names (what
// .row_names_info gives, also for the compact form); nullopt for a value that
// is no data frame or has no row names. A column's length is no row count:
// a POSIXlt value is a list of nine or more, a matrix column has rows times
// columns values.
std::optional<R_xlen_t> data_frame_rows(SEXP data);

// With geometry these columns are the host's own and are not written.
bool is_host_shape_column(const wide_string& name, bool geometry);

// For a data frame: "column '<name>' has <n> values for <rows> rows" for the
// first column that would be written (one make_column_reader takes, not left
// to the host) and whose length is not the row count; empty when all fit.
// Lists that are no data frame are not checked: their row count is their
// longest column's and shorter columns read as missing past their end.
std::string column_length_mismatch(SEXP data, const std::vector<wide_string>& names, R_xlen_t rows,
                                   bool geometry);

// Whether every one of `references` names a column that would be written, so
// that the write cannot end for want of a coordinate column once it has begun.
bool references_name_written_columns(SEXP data, const std::vector<wide_string>& names,
                                     const std::vector<wide_string>& references, bool geometry);

} // namespace tess::r
