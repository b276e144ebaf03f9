// Geoprocessing values as VARIANTs and back, by the name of the value's data
// type. Every VARIANT returned is owned and cleared by the caller.
#pragma once

#include "stelmar/gp_values.h"

#include "winc/variant.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace tess {

struct gp_value_converter {
    std::function<VARIANT(stelmar::gp_value*)> to_variant;
    std::function<HRESULT(const VARIANT&, stelmar::gp_value*)> from_variant;
};

using gp_converter_table = std::unordered_map<std::u16string, gp_value_converter>;

// Built on the first call, read-only afterwards.
const gp_converter_table& gp_value_converters();

// VT_NULL for null or empty values; the table's converter, else the text.
VARIANT gp_value_to_variant(stelmar::gp_value* value);
// Through the VARIANT accessor where the value has one, else as text; the
// HRESULT of the last host call.
HRESULT variant_to_gp_value(const VARIANT& v, stelmar::gp_value* value);

VARIANT gp_double_to_variant(stelmar::gp_value* value);
VARIANT gp_long_to_variant(stelmar::gp_value* value);
VARIANT gp_boolean_to_variant(stelmar::gp_value* value);
VARIANT gp_value_as_text(stelmar::gp_value* value);
VARIANT gp_spatial_reference_to_variant(stelmar::gp_value* value);
VARIANT gp_coordinate_system_to_variant(stelmar::gp_value* value);
VARIANT gp_extent_to_variant(stelmar::gp_value* value);
// Throws CAtlException(E_OUTOFMEMORY) when the member array cannot be made,
// grown or locked, so no list comes back with members missing.
VARIANT gp_multivalue_to_variant(stelmar::gp_value* value);
// The edition's converter of layer values ("GPRasterLayer", "GPFeatureLayer").
VARIANT gp_layer_value(stelmar::gp_value* value);

// The name of a data type, or of a value's data type; empty when there is none.
std::u16string gp_data_type_name(stelmar::gp_data_type* type);
std::u16string gp_type_name(stelmar::gp_value* value);

} // namespace tess
