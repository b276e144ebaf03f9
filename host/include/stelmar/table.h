// Rows of one schema: a table or the attribute side of a feature class.
#pragma once

#include "winc/unknown.h"

namespace stelmar {

struct fields;

struct table : IUnknown {
    WINC_IID("EAE15B7A-FF04-4B6B-AE61-FBA6889CB48E");
    // S_OK + the fields collection (fields.h), a snapshot of the schema.
    virtual HRESULT get_fields(fields** collection) = 0;
};

} // namespace stelmar
