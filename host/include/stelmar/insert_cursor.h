// Storing new rows in a table or feature class (table::insert).
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

struct row_buffer;

// A cursor stores rows through the store's one shared handle, so the rows
// show at once to every object of the workspace (searches, counts, extents).
// With buffering, a GeoPackage/SQLite store keeps them in a transaction that
// is committed every workspace_setting::get_rows_per_commit rows, on flush,
// on workspace_edit's operations and when the cursor is released; a file
// geodatabase writes each row at once (its driver has no real transactions)
// and syncs its files to disk on flush and release. Without buffering every
// row is committed on its own. Rows once stored are never taken back: a
// cursor released without flush, or a writer that never closes, loses none.
struct insert_cursor : IUnknown {
    WINC_IID("9BB0ACDD-0F17-4A32-A9DE-D7DDCA0D8D4D");
    // Stores the values `buffer` holds now as a new row; S_OK + the new
    // object id (VT_I4) in `new_oid` (may be null; must be empty on entry).
    // `buffer` must come from create_row_buffer of the same dataset (any
    // object over it): else E_INVALIDARG. A row the store refuses (a null in
    // a field that is not nullable and has no default, a deleted dataset): a
    // failure HRESULT with the driver's text, nothing stored, the rows before
    // it kept. The buffer keeps its values for the next row.
    virtual HRESULT insert_row(row_buffer* buffer, VARIANT* new_oid) = 0;
    // Commits (GeoPackage/SQLite) or syncs (file geodatabase) the rows held
    // back; S_OK. A failing commit or sync gives a failure HRESULT and the
    // driver's text.
    virtual HRESULT flush() = 0;
};

} // namespace stelmar
