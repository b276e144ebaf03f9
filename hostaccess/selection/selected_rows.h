// The search of a selection with `selected`, the step of select_rows where
// the editions differ: which rows of the opened object count as selected.
#pragma once

#include "wide_string.h"

#include "stelmar/query.h"
#include "stelmar/table.h"
#include "winc/atl.h"

namespace tess {

// The rows of `opened` (the object the dataset object was made from, whose
// table is `table`) that the edition counts as selected and that match
// `filter`, which carries the fields and the call's where clause. Null when
// the selection cannot be read or the search fails: every row in its place
// would be a wrong answer.
CComPtr<stelmar::cursor> search_selected_rows(IUnknown* opened, stelmar::table* table, stelmar::query_filter* filter,
                                              const wide_string& where_clause);

// A recycling search of a table or a selection set; null unless it gives
// S_OK and a cursor.
template <class Searched>
CComPtr<stelmar::cursor> search_recycling(Searched* searched, stelmar::query_filter* filter)
{
    CComPtr<stelmar::cursor> rows;
    if (searched->search(filter, VARIANT_TRUE, &rows) != S_OK) return nullptr;
    return rows;
}

} // namespace tess
