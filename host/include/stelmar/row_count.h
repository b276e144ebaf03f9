// The number of rows of a table, where the host knows it without reading
// them (a count the store keeps). Tables whose store keeps none do not
// answer this interface or answer S_FALSE.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct row_count : IUnknown {
    WINC_IID("3F6B2C1E-5A0D-4E7B-9C84-7D21E6A0B953");
    // S_OK + the count of every row (where clauses of open cursors do not
    // apply), or S_FALSE + -1 when only reading the rows would tell.
    virtual HRESULT get_row_count(LONG* count) = 0;
};

} // namespace stelmar
