// What every opened dataset answers (workspaces, feature datasets, tables,
// feature classes, raster datasets), and the optional roles that classify it.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct envelope;
struct property_set;
struct spatial_reference;

// Dataset type codes the stand-in host hands out.
namespace dataset_type {
inline constexpr LONG any = 1; // the "every kind" filter of workspace::get_dataset_names
inline constexpr LONG container = 2; // every workspace: geodatabase, GeoPackage/SQLite, folder
inline constexpr LONG feature_dataset = 4;
inline constexpr LONG feature_class = 5;
inline constexpr LONG table = 10;
inline constexpr LONG raster_dataset = 12;
inline constexpr LONG mosaic_dataset = 29;
} // namespace dataset_type

struct dataset : IUnknown {
    WINC_IID("887C9D7D-BEB5-4A96-B36F-F36B565208DB");
    // One of the dataset_type codes; S_OK.
    virtual HRESULT get_type(LONG* type) = 0;
    // The name inside its container: the layer name, or the last element of
    // the path for workspaces and raster files ("roads", "r1.tif", "x.gdb").
    virtual HRESULT get_name(BSTR* name) = 0;
    // VARIANT_TRUE when delete_dataset can succeed now (the store is writable).
    virtual HRESULT get_can_delete(VARIANT_BOOL* can_delete) = 0;
    // S_OK exactly when the dataset is gone from its store; a failure HRESULT
    // with the host's description in the thread's error object otherwise.
    // Objects that still refer to a deleted dataset fail their later requests.
    virtual HRESULT delete_dataset() = 0;
    // S_OK + the dataset's own properties (a new property set, possibly
    // empty), S_FALSE + null when it has none.
    virtual HRESULT get_property_set(property_set** properties) = 0;
};

// Walks datasets: S_OK + a new reference per dataset, then S_FALSE + null at
// the end (and on every further call until reset).
struct enum_dataset : IUnknown {
    WINC_IID("F08AE7EE-205B-4FAE-8A35-99736BAF9BAE");
    virtual HRESULT next(dataset** item) = 0;
    virtual HRESULT reset() = 0;
};

// Datasets in a coordinate space: feature datasets, feature classes, rasters.
struct geodataset : IUnknown {
    WINC_IID("D50928DF-B5D1-4E83-9395-45610ED19A56");
    // S_OK + a new reference, or S_FALSE + null when the data has none.
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
    // S_OK + a new envelope carrying the spatial reference; for a dataset
    // without features (or no extent to compute) the envelope is empty.
    // A failure HRESULT, and null, when the store cannot be read.
    virtual HRESULT get_extent(envelope** extent) = 0;
};

// Answered when the store keeps metadata for the dataset.
struct metadata : IUnknown {
    WINC_IID("6E6C76D5-05E7-46ED-BCF5-39A7E570F032");
    // S_OK + a new property set of the metadata items (names as text, values
    // as text VARIANTs), S_FALSE + null when there are none.
    virtual HRESULT get_metadata(property_set** items) = 0;
};

// Answered by geodatabase workspaces (file geodatabase, GeoPackage/SQLite).
struct gdb_release : IUnknown {
    WINC_IID("A3698F27-CCCE-4A35-A2F9-69E1F8EA3F94");
    virtual HRESULT get_major_version(LONG* major) = 0;
    virtual HRESULT get_minor_version(LONG* minor) = 0;
};

} // namespace stelmar
