// Correcting field names before a table or feature class is made (class
// field_checker): the names a store's rules refuse, and duplicates.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct fields;

// Why a field was renamed.
namespace field_error {
inline constexpr LONG empty_name = 1;         // becomes "Field"
inline constexpr LONG duplicate = 2;          // "_1", "_2" ... appended
inline constexpr LONG invalid_character = 3;  // each such character becomes '_'
inline constexpr LONG invalid_start = 4;      // "F" put in front
inline constexpr LONG too_long = 5;           // cut to the store's limit
inline constexpr LONG reserved_word = 6;      // "_" appended
} // namespace field_error

// The corrections of one check, in field order (a field may have several).
struct field_check_errors : IUnknown {
    WINC_IID("656B089D-3F54-476B-8F9D-3A0ECBE6E095");
    virtual HRESULT get_count(LONG* count) = 0;
    // E_INVALIDARG outside 0..count-1, nothing written.
    virtual HRESULT get_error(LONG index, LONG* field_index, LONG* error) = 0;
};

// Rules, by the workspace given (none given: only empty and duplicate names):
//   file geodatabase  at most 64 characters; ASCII letters, digits and '_'
//                     only; a letter first; not a reserved SQL word (ADD,
//                     ALTER, AND, BETWEEN, BY, COLUMN, CREATE, DELETE, DROP,
//                     EXISTS, FOR, FROM, GROUP, IN, INSERT, INTO, IS, LIKE,
//                     NOT, NULL, OR, ORDER, SELECT, SET, TABLE, UPDATE,
//                     VALUES, WHERE; any case)
//   GeoPackage/SQLite any text
//   folder            as no workspace
// and in every case names unique without regard to ASCII case, not empty.
// Corrections are made in that order, fields taken in order, so a later
// field gives way to an earlier one (the object id and geometry fields keep
// their names).
struct field_checker : IUnknown {
    WINC_IID("5E10C26F-FAC2-4A2E-9807-4C7EF1C14FE5");
    // A workspace (any interface of one) whose rules apply; null: none.
    // Something that is not one of the host's workspaces: E_INVALIDARG.
    virtual HRESULT put_validate_workspace(IUnknown* workspace) = 0;
    // S_OK. When every name passes: `fixed` gets `input` itself (a new
    // reference of the same object) and `errors` null. Otherwise `fixed` gets
    // a new editable collection (fields_edit) of new fields, equal to those
    // of `input` but for the corrected names (geometry definitions shared),
    // and `errors` the corrections. Either out-argument may be null. Null
    // `input`: E_POINTER.
    virtual HRESULT validate(fields* input, field_check_errors** errors, fields** fixed) = 0;
};

} // namespace stelmar
