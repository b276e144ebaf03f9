// Geoprocessing values: the typed values of tool parameters and environment
// settings. Every value answers gp_value; which further interface it answers
// follows from its data type's name (the texts are in host/README.md).
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"
#include "winc/variant.h"

namespace stelmar {

struct envelope;
struct spatial_reference;

// A value's type: its name is the type name ("GPDouble", "GPExtent", ...).
struct gp_data_type : IUnknown {
    WINC_IID("285F61A7-F5FA-4AFF-895A-A459157D0148");
    virtual HRESULT get_name(BSTR* name) = 0;
};

struct gp_value : IUnknown {
    WINC_IID("2588C18D-967A-42BC-94A1-9DA39667BB1F");
    virtual HRESULT get_data_type(gp_data_type** type) = 0;
    virtual HRESULT get_is_empty(VARIANT_BOOL* empty) = 0;
    // The value's text form; the empty text for an empty value.
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT set_empty() = 0;
    // Sets the value from its text form (a null or empty text empties it).
    // S_OK + an answer object (the value itself), or E_INVALIDARG with a
    // description, the value unchanged and a null answer.
    virtual HRESULT set_text(BSTR text, IUnknown** answer) = 0;
};

// GPDouble, GPLong and GPBoolean only: the value as VT_R8, VT_I4 or VT_BOOL
// (VT_EMPTY when empty). put_value converts to that type with
// VariantChangeType and fails with its HRESULT, the value unchanged;
// VT_EMPTY and VT_NULL empty the value.
struct gp_value_variant : IUnknown {
    WINC_IID("24E50844-F195-4C9E-B418-2E8BAF0FDDC3");
    virtual HRESULT get_value(VARIANT* value) = 0;
    virtual HRESULT put_value(const VARIANT* value) = 0;
};

// GPSpatialReference: S_OK + the reference, S_FALSE + null when it holds none.
struct gp_spatial_reference_value : IUnknown {
    WINC_IID("B29B9CBB-E51F-47A6-B8E5-939A76FD684B");
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
};

// GPCoordinateSystem, as above.
struct gp_coordinate_system_value : IUnknown {
    WINC_IID("D16F6345-E960-47DD-B82D-8BE66468CA5A");
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
};

// GPExtent kinds; only an explicit extent has an envelope of its own.
namespace gp_extent_kind {
inline constexpr LONG none = 0;
inline constexpr LONG union_of_inputs = 1;
inline constexpr LONG intersection_of_inputs = 2;
inline constexpr LONG envelope = 3;
inline constexpr LONG display = 4;
} // namespace gp_extent_kind

struct gp_extent_value : IUnknown {
    WINC_IID("BF1C9C93-6377-41DA-BEE0-D2CC2EE4D013");
    virtual HRESULT get_kind(LONG* kind) = 0;
    // S_OK + a new envelope (empty unless the kind is gp_extent_kind::envelope).
    virtual HRESULT get_envelope(envelope** extent) = 0;
};

struct gp_multi_value : IUnknown {
    WINC_IID("4C5CD25B-078C-41EF-9830-EFEB392FBED1");
    virtual HRESULT get_member_data_type(gp_data_type** type) = 0;
    virtual HRESULT get_count(LONG* count) = 0;
    // S_OK + the member; E_INVALIDARG for an index out of range.
    virtual HRESULT get_member(LONG index, gp_value** member) = 0;
};

// What a layer value stands for: the dataset, by catalog path.
struct gp_data_element : IUnknown {
    WINC_IID("AAE37821-F8D8-4742-B9B7-EA5EE3A700D6");
    virtual HRESULT get_catalog_path(BSTR* path) = 0;
};

// GPFeatureLayer and GPRasterLayer: S_OK + the data element, S_FALSE + null
// when the value is empty.
struct gp_layer_value : IUnknown {
    WINC_IID("75BC18DA-AAFA-4066-B085-9EE79AB55E3F");
    virtual HRESULT get_data_element(gp_data_element** element) = 0;
};

} // namespace stelmar
