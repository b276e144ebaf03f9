// The values of one data-frame column, row by row, as the VARIANTs the table
// writer stores. Each reader owns the field that make_column_reader asked the
// writer to add for its column.
#pragma once

#include "r/r_api.h"
#include "table_writer.h"
#include "wide_string.h"

#include "winc/variant.h"

#include <memory>
#include <string>

namespace tess::r {

class column_reader {
public:
    // name: the column's name, which the texts of its refusals give.
    column_reader(int field, SEXP column, const wide_string& name);
    virtual ~column_reader() = default;
    column_reader(const column_reader&) = delete;
    column_reader& operator=(const column_reader&) = delete;

    // Writes row's value, or VT_NULL for a missing value or a row at or past
    // the column's end, into out (which the caller has initialised and
    // clears). Always true; a text that cannot be read (a string marked
    // "bytes", bytes that are not valid UTF-8) throws text_input_error
    // naming the column and the row.
    virtual bool value(R_xlen_t row, VARIANT* out) const = 0;

    // The index add_field gave back; -1 when the field was not added.
    int field() const { return field_; }

protected:
    // "column '<name>', row <row + 1>".
    std::string row_context(R_xlen_t row) const;

    int field_;
    SEXP column_;
    R_xlen_t length_;
    std::string name_;
};

// The reader the column's type and class call for, after add_field(name,
// keyword, length) on the writer; null (and no field) for a column of a type
// that is not written. A POSIXlt column gets the warning that asks for
// POSIXct first. The column must stay protected while the reader is used.
std::unique_ptr<column_reader> make_column_reader(table_writer* writer, SEXP column, const wide_string& name);

// Whether make_column_reader makes a reader for the column, asked before
// there is a writer.
bool has_column_reader(SEXP column);

} // namespace tess::r
