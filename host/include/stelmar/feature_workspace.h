// Making tables, feature classes and feature datasets in a geodatabase
// workspace (file geodatabase, GeoPackage/SQLite). Answered by those
// workspaces; a folder workspace does not answer it.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"

namespace stelmar {

struct feature_class;
struct feature_dataset;
struct fields;
struct spatial_reference;
struct table;
struct uid;

// Feature types of create_feature_class.
namespace feature_type {
inline constexpr LONG simple = 1; // the only kind the stand-in host makes
} // namespace feature_type

// What create_table and create_feature_class (also
// feature_class_container::create_feature_class) take:
//   name      a new dataset name that the store's rules accept (see
//             field_checker for the rules; names are unique in the store
//             without regard to ASCII case). An existing name: failure.
//   fields    exactly one object-id field (field_type::oid), at most one
//             geometry field (exactly one for a feature class, none for a
//             table) and attribute fields of type 0-5, 8, 10, 11 or 12, with
//             names the field checker would leave as they are. Strings of
//             length 0 get the host's default length, 255. A field that is
//             not nullable is created NOT NULL with the default 0 (types 0-3),
//             "" (4) or none (other types). The new dataset's fields list the
//             object id, then the geometry, then the attributes in the given
//             order.
//   class_id  null, or a uid holding the class id of rows (tables:
//             stelmar::clsid::rows_class) or of features (feature classes:
//             stelmar::clsid::features_class); anything else: E_INVALIDARG.
//   extension_class_id  must be null (no class extensions): E_INVALIDARG.
//   keyword   the storage configuration keyword; null or "" (any other text
//             is accepted and has no effect: the stand-in host has one
//             configuration).
// Failures leave nothing behind and a description in the thread's error
// object.
struct feature_workspace : IUnknown {
    WINC_IID("A2435D09-4216-4D24-8CDA-1CB3714A01FA");
    // S_OK + the feature dataset of that name (ASCII case ignored), also one
    // created by create_feature_dataset that has no feature class yet. None
    // of that name (and in a GeoPackage/SQLite store, always):
    // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) with a description, null.
    virtual HRESULT open_feature_dataset(BSTR name, feature_dataset** opened) = 0;
    // S_OK + a new, empty feature dataset that later opens find, with
    // `reference` (may be null) as its spatial reference. File geodatabases
    // only (E_NOTIMPL with a description elsewhere); an existing name or one
    // the store does not accept: a failure HRESULT, nothing made.
    virtual HRESULT create_feature_dataset(BSTR name, spatial_reference* reference, feature_dataset** made) = 0;
    // S_OK + the new table (it answers table, dataset; see the interface
    // matrix of the README).
    virtual HRESULT create_table(BSTR name, fields* fields, uid* class_id, uid* extension_class_id,
                                 BSTR keyword, table** made) = 0;
    // S_OK + the new feature class at the top level of the store.
    // `feature_type` must be feature_type::simple; `shape_field_name` names
    // the geometry field of `fields`, whose geometry definition gives the
    // geometry type (1 to 4; other codes: E_INVALIDARG), Z/M awareness and
    // spatial reference (may be none).
    virtual HRESULT create_feature_class(BSTR name, fields* fields, uid* class_id, uid* extension_class_id,
                                         LONG feature_type, BSTR shape_field_name, BSTR keyword,
                                         feature_class** made) = 0;
};

} // namespace stelmar
