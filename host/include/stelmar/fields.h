// The schema of a table: an ordered collection of fields, and the geometry
// definition of a geometry field.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct spatial_reference;
struct field;
struct geometry_def;

// Field type codes.
namespace field_type {
inline constexpr LONG small_integer = 0;
inline constexpr LONG integer = 1;
inline constexpr LONG single = 2;
inline constexpr LONG double_ = 3; // also 64-bit integers: R reads them as doubles
inline constexpr LONG string = 4;
inline constexpr LONG date = 5;
inline constexpr LONG oid = 6;
inline constexpr LONG geometry = 7;
inline constexpr LONG blob = 8;
inline constexpr LONG raster = 9;
inline constexpr LONG guid = 10;
inline constexpr LONG global_id = 11;
inline constexpr LONG xml = 12;
} // namespace field_type

// Geometry type codes.
namespace geometry_type {
inline constexpr LONG null = 0;
inline constexpr LONG point = 1;
inline constexpr LONG multipoint = 2;
inline constexpr LONG polyline = 3;
inline constexpr LONG polygon = 4;
inline constexpr LONG envelope = 5;
inline constexpr LONG any = 7;
inline constexpr LONG multipatch = 9;
} // namespace geometry_type

// Of a table: the object-id field first, then the geometry field of a feature
// class, then the attribute fields in their stored order.
struct fields : IUnknown {
    WINC_IID("82270744-8A6B-453C-B077-33BA6239CFB5");
    virtual HRESULT get_field_count(LONG* count) = 0;
    // S_OK + a new reference for 0 <= index < count; E_INVALIDARG and null
    // otherwise.
    virtual HRESULT get_field(LONG index, field** item) = 0;
    // The index of the field of that name (ASCII letter case ignored), or -1
    // when there is none (S_OK either way).
    virtual HRESULT find_field(BSTR name, LONG* index) = 0;
};

struct field : IUnknown {
    WINC_IID("CFA543B5-1F65-4FC3-A550-DBE5AFE6D1CA");
    virtual HRESULT get_name(BSTR* name) = 0;
    // A field_type code, 0 to 12.
    virtual HRESULT get_type(LONG* type) = 0;
    // Width in characters of a string field; 0 when unbounded or not a string.
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_nullable(VARIANT_BOOL* nullable) = 0;
    // S_OK + the definition for a geometry field, S_FALSE + null otherwise.
    virtual HRESULT get_geometry_def(geometry_def** definition) = 0;
};

struct geometry_def : IUnknown {
    WINC_IID("A7FC7908-830B-413C-A5A2-2C6C7735D6CD");
    // A geometry_type code, as feature_class::get_shape_type.
    virtual HRESULT get_geometry_type(LONG* type) = 0;
    virtual HRESULT get_has_z(VARIANT_BOOL* has_z) = 0;
    virtual HRESULT get_has_m(VARIANT_BOOL* has_m) = 0;
    // S_OK + a new reference, or S_FALSE + null when there is none.
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
};

} // namespace stelmar
