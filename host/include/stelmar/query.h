// Reading rows: query filters, cursors over the rows that match them, the
// rows themselves, selection sets of row ids and the selection of a layer.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct fields;

// Created per query (class query_filter). A new filter selects every row and
// every field.
struct query_filter : IUnknown {
    WINC_IID("7CC5D0FE-B38E-4238-8A11-B9C4A34D82F5");
    // Field names separated by "," (no blanks), or "*" / empty for all;
    // names match without regard to ASCII case and names of no field are
    // ignored. Only these fields (and the object id) are fetched; the
    // cursor's fields still list every field of the table, so lookups by
    // name keep working, and the others read VT_NULL. Never part of SQL text.
    virtual HRESULT put_sub_fields(BSTR names) = 0;
    virtual HRESULT get_sub_fields(BSTR* names) = 0;
    // A where clause in the dialect of the workspace's driver (OGR SQL for
    // file geodatabases, SQLite for GeoPackage and SQLite files), used as it
    // stands: it is never pasted into other SQL text.
    virtual HRESULT put_where_clause(BSTR where) = 0;
    virtual HRESULT get_where_clause(BSTR* where) = 0;
};

struct row;

// Walks the rows of a search.
struct cursor : IUnknown {
    WINC_IID("DD0EAC0E-8B65-4846-BE20-3DA2988FB397");
    // The table's fields collection: indices into it address row values.
    virtual HRESULT get_fields(fields** collection) = 0;
    // S_OK + the next row, S_FALSE + null after the last one (and on every
    // later call), a failure HRESULT + null with the host's description when
    // the store cannot be read. A recycling cursor hands out the same row
    // object every time, refilled; a caller that keeps a row past the next
    // call sees it change.
    virtual HRESULT next_row(row** item) = 0;
};

struct row : IUnknown {
    WINC_IID("D5C49061-97E2-4D56-B228-8F17C43334BC");
    // S_OK + the value of the field at `index` of the cursor's fields:
    // VT_NULL for a null or a field the sub-fields left out; VT_I2 for
    // SmallInteger, VT_I4 for Integer and OID, VT_R4 for Single, VT_R8 for
    // Double (and 64-bit integers), VT_BSTR for String, GUID, GlobalID and
    // XML, VT_DATE (an OLE date) for Date, VT_UNKNOWN holding a geometry for
    // the geometry field; Blob fields give VT_ARRAY | VT_UI1. E_INVALIDARG for
    // an index outside the fields, E_UNEXPECTED once the cursor is past its
    // last row. `value` must be empty on entry.
    virtual HRESULT get_value(LONG index, VARIANT* value) = 0;
    // The object id of the row.
    virtual HRESULT get_oid(LONG* oid) = 0;
};

// Row ids: S_OK + the next id, S_FALSE at the end (and after it).
struct enum_ids : IUnknown {
    WINC_IID("E39AFAA8-DB27-4D20-B31D-46B433B8630B");
    virtual HRESULT next(LONG* id) = 0;
    virtual HRESULT reset() = 0;
};

// Selection kinds and options of table::select.
namespace selection_kind {
inline constexpr LONG ids = 1; // a set of row ids
} // namespace selection_kind
namespace selection_option {
inline constexpr LONG empty = 3; // the set starts empty; the filter is not run
} // namespace selection_option

// A set of row ids of one table.
struct selection_set : IUnknown {
    WINC_IID("05F3B98E-B73E-4CA2-BEE1-3FBDCBBF81BB");
    // Adding an id twice keeps one.
    virtual HRESULT add(LONG id) = 0;
    virtual HRESULT get_count(LONG* count) = 0;
    // The rows of the set that match the filter (null filter: all of them),
    // in id order; ids of rows that no longer exist are passed over.
    virtual HRESULT search(query_filter* filter, VARIANT_BOOL recycling, cursor** rows) = 0;
    virtual HRESULT get_ids(enum_ids** ids) = 0;
};

// Marker of layers and table views whose rows the user can select in the
// map: what geoprocessing_utilities::get_selected_ids asks for.
struct layer_selection : IUnknown {
    WINC_IID("99D331F5-8076-4833-B4A7-9A38AFACAD81");
};

} // namespace stelmar
