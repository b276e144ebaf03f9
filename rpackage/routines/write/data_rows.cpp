/*
 * Finds a data frame's row count from its row names. Before a write, it checks only the columns
 * that would be written: those has_column_reader accepts that are not the host's shape columns.
 * names[i] is paired with data's i-th element, so names must not outnumber the columns.
 */
#include "routines/write/data_rows.h"

#include "r/r_readers.h"
#include "r/r_text.h"
#include "routines/write/column_reader.h"

namespace tess::r {

std::optional<R_xlen_t> data_frame_rows(SEXP data)
{
    if (TYPEOF(data) != VECSXP || !Rf_inherits(data, "data.frame")) return std::nullopt;
    // R expands compact row names here; only the length is read before the
    // next allocation.
    SEXP row_names = Rf_getAttrib(data, R_RowNamesSymbol);
    if (row_names == R_NilValue) return std::nullopt;
    // A data frame of five rows, with compact row names or not, gives 5.
    return Rf_xlength(row_names);
}

bool is_host_shape_column(const wide_string& name, bool geometry)
{
    return geometry && (name == u"Shape_Area" || name == u"Shape_Length");
}

std::string column_length_mismatch(SEXP data, const std::vector<wide_string>& names, R_xlen_t rows,
                                   bool geometry)
{
    if (!data_frame_rows(data)) return {};
    for (size_t i = 0; i < names.size(); ++i) {
        SEXP column = VECTOR_ELT(data, static_cast<R_xlen_t>(i));
        if (is_host_shape_column(names[i], geometry) || !has_column_reader(column)) continue;
        // A lone CHARSXP counts as one value.
        const R_xlen_t length = TYPEOF(column) == CHARSXP ? 1 : safe_length(column);
        if (length == rows) continue;
        // Ten rows and a column of eight values give "column 'x' has 8 values for 10 rows".
        return "column '" + wide_to_utf8(names[i]) + "' has " + std::to_string(length) + " values for " +
               std::to_string(rows) + " rows";
    }
    return {};
}

bool references_name_written_columns(SEXP data, const std::vector<wide_string>& names,
                                     const std::vector<wide_string>& references, bool geometry)
{
    // An empty reference list is true.
    for (const wide_string& reference : references) {
        bool found = false;
        for (size_t i = 0; i < names.size() && !found; ++i)
            found = names[i] == reference && !is_host_shape_column(names[i], geometry) &&
                    has_column_reader(VECTOR_ELT(data, static_cast<R_xlen_t>(i)));
        if (!found) return false;
    }
    return true;
}

} // namespace tess::r
