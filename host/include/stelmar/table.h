// Rows of one schema: a table or the attribute side of a feature class.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct cursor;
struct fields;
struct insert_cursor;
struct query_filter;
struct row_buffer;
struct selection_set;

struct table : IUnknown {
    WINC_IID("EAE15B7A-FF04-4B6B-AE61-FBA6889CB48E");
    // S_OK + the fields collection (fields.h), a snapshot of the schema.
    virtual HRESULT get_fields(fields** collection) = 0;
    // S_OK + a cursor over the rows matching `filter` (null: every row); a
    // failure HRESULT + null, with the host's description, for a where clause
    // the driver rejects or a store that cannot be read.
    virtual HRESULT search(query_filter* filter, VARIANT_BOOL recycling, cursor** rows) = 0;
    // A new selection set. With selection_kind::ids and
    // selection_option::empty the set starts empty and `filter` and
    // `workspace` are not used.
    virtual HRESULT select(query_filter* filter, LONG kind, LONG option, IUnknown* workspace,
                           selection_set** selection) = 0;
    // S_OK + a cursor that stores rows; with `buffered` the rows may be held
    // back until insert_cursor::flush or the cursor's release.
    virtual HRESULT insert(VARIANT_BOOL buffered, insert_cursor** rows) = 0;
    // S_OK + a new row buffer with the table's fields, every value null.
    virtual HRESULT create_row_buffer(row_buffer** buffer) = 0;
};

} // namespace stelmar
