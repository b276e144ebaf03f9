// The values of one row to be stored (table::create_row_buffer), and the
// shape of a feature's row.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

struct fields;
struct geometry;

// A new buffer holds null in every field. Values stay until put again: one
// buffer serves any number of insert_cursor::insert_row calls. Row buffers of
// feature classes also answer feature_buffer.
struct row_buffer : IUnknown {
    WINC_IID("AEC50085-F61A-4B1C-903C-DF5D64BEE8FB");
    // The dataset's fields as at the buffer's creation (as table::get_fields
    // gives them): indexes into it address values.
    virtual HRESULT get_fields(fields** collection) = 0;
    // Puts a copy of `value` into the field at `index`; the caller keeps
    // `value`. By field type:
    //   object id        S_FALSE, ignored: the store numbers rows (1, 2, ...).
    //   geometry         VT_UNKNOWN / VT_DISPATCH holding a host geometry:
    //                    as feature_buffer::put_shape; VT_NULL / VT_EMPTY: no
    //                    shape.
    //   attributes       VT_NULL / VT_EMPTY: null (a field that is not
    //                    nullable then stores its default). Other values are
    //                    converted as VariantChangeType converts them (flags
    //                    0) to VT_I2 (SmallInteger), VT_I4 (Integer), VT_R4
    //                    (Single), VT_R8 (Double), VT_BSTR (String, GUID,
    //                    GlobalID, XML) or VT_DATE (Date: an OLE date, stored
    //                    as date and clock time, no time zone, to the
    //                    millisecond; file geodatabases keep whole seconds);
    //                    so VT_BOOL true stores -1 in a number field. Blob
    //                    fields take VT_ARRAY | VT_UI1.
    // S_OK. An index outside the fields, a value that does not convert, a
    // text longer than the field's length (in characters): E_INVALIDARG with
    // a description, the field's value unchanged.
    virtual HRESULT put_value(LONG index, VARIANT value) = 0;
};

struct feature_buffer : IUnknown {
    WINC_IID("F9F8E8FC-9530-4D3D-866D-1C7B32DE2DF0");
    // Puts a copy of `shape` as the row's geometry (null: no shape). It must
    // be a host geometry of the feature class's geometry type: else
    // E_INVALIDARG, unchanged. Its coordinates are stored as they are (its
    // spatial reference is not looked at); Z or M the feature class has and
    // the geometry lacks are stored as 0, those it lacks are dropped. An empty
    // geometry stores an empty shape (a null shape in a file geodatabase).
    virtual HRESULT put_shape(geometry* shape) = 0;
};

} // namespace stelmar
