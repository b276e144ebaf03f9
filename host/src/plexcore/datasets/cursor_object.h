// Cursors over the rows a reader (row_reader.h) delivers. A recycling cursor
// hands out one row object that always shows the current row; otherwise each
// row is a snapshot of its values.
#pragma once

#include "datasets/read_plan.h"
#include "datasets/row_reader.h"

#include "stelmar/fields.h"
#include "stelmar/query.h"

#include "winc/atl.h"

#include <memory>

namespace host {

// The plan, the reader over it and the fields collection shared by a cursor
// and its rows; the reader refers to the plan, so both live here together.
struct cursor_state {
    explicit cursor_state(read_plan p) : plan(std::move(p)) {}
    read_plan plan;
    std::unique_ptr<row_reader> reader;
    CComPtr<stelmar::fields> fields;
    bool has_row = false; // the reader stands on a row
    bool primed = false;  // the reader already moved to the first row
};

// Moves the reader to its first row now, so that a store that cannot be
// read (a where clause the driver rejects) fails the search rather than the
// first next_row. Throws as row_reader::next does.
void prime_cursor(cursor_state& state);

HRESULT make_cursor(std::shared_ptr<cursor_state> state, bool recycling, stelmar::cursor** out);

} // namespace host
