// Building a schema for a new table or feature class: editable fields
// collections, fields and geometry definitions (classes editable_fields,
// editable_field, editable_geometry_def).
//
// Each object also answers the read-only interface of its kind (fields,
// field, geometry_def, fields.h) and reads back what was put. A collection
// holds its fields by reference and a field its geometry definition, so
// changes made through an object already added show in the collection: the
// definition that field::get_geometry_def gives is the object that was put.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct field;
struct geometry_def;
struct spatial_reference;

// Starts empty. fields::find_field works as on a table's collection.
struct fields_edit : IUnknown {
    WINC_IID("6DDF925D-E90D-436E-9E9A-31DD08B8A539");
    // Appends `item`; S_OK. An editable field is held, not copied; any other
    // field (e.g. of a dataset's collection) is copied into a new editable
    // field. Null: E_POINTER. Names are not checked here (field_checker,
    // then creation, do).
    virtual HRESULT add_field(field* item) = 0;
    // Removes the field at `index`; E_INVALIDARG outside 0..count-1.
    virtual HRESULT delete_field(LONG index) = 0;
};

// A new field: name "", type String (4), length 0 (the host's default of 255
// on creation), nullable, no geometry definition.
struct field_edit : IUnknown {
    WINC_IID("1F387341-16A3-4B11-9B19-EA1E110E0388");
    // A field_type code 0-12; others E_INVALIDARG.
    virtual HRESULT put_type(LONG type) = 0;
    virtual HRESULT put_name(BSTR name) = 0;
    virtual HRESULT put_nullable(VARIANT_BOOL nullable) = 0;
    // Characters of a string field; < 0: E_INVALIDARG.
    virtual HRESULT put_length(LONG length) = 0;
    // Held by reference (null removes it). Read by creation for the geometry
    // field only.
    virtual HRESULT put_geometry_def(geometry_def* definition) = 0;
};

// A new definition: geometry type null (0), neither Z nor M, no spatial
// reference.
struct geometry_def_edit : IUnknown {
    WINC_IID("54273A01-68A6-4CDD-8741-B544514185E2");
    // Any code 0-22 is kept; creation accepts 1-4 (point, multipoint,
    // polyline, polygon). Others E_INVALIDARG.
    virtual HRESULT put_geometry_type(LONG type) = 0;
    virtual HRESULT put_has_z(VARIANT_BOOL has_z) = 0;
    virtual HRESULT put_has_m(VARIANT_BOOL has_m) = 0;
    // Held by reference; null removes it.
    virtual HRESULT put_spatial_reference(spatial_reference* reference) = 0;
};

} // namespace stelmar
