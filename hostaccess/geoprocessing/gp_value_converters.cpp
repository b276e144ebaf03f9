/*
 * Converts between geoprocessing values and VARIANTs, choosing a converter by the name of the
 * value's data type. gp_value_to_variant looks that name up in a table that is built once and maps
 * each known type to a to_variant function. Every entry's from_variant is variant_to_gp_value.
 * Unknown types, and values without the interface a converter needs, fall back to the value's
 * text. The multivalue converter uses the same table again for its members, and it throws when its
 * result array cannot be built.
 */
#include "geoprocessing/gp_value_converters.h"

#include "datasets/dataset_description.h"
#include "lists/variant_results.h"
#include "spatial_reference/spatial_reference.h"

#include "stelmar/envelope.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

namespace tess {
namespace {

VARIANT bstr_variant(BSTR text) noexcept
{
    // The VARIANT takes over text, and a null text becomes a VT_BSTR holding null.
    VARIANT v{};
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

VARIANT text_variant(const wide_string& text)
{
    // Copies by length, so zeros inside the text are kept; a failed allocation throws instead of
    // returning a null BSTR.
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) AtlThrow(E_OUTOFMEMORY);
    return bstr_variant(copy);
}

// The VARIANT accessor's value changed in place to `target`; the change's
// result is not looked at, so a value that does not convert keeps its type.
VARIANT scalar_to_variant(stelmar::gp_value* value, VARTYPE target)
{
    CComQIPtr<stelmar::gp_value_variant> accessor(value);
    if (!accessor) return gp_value_as_text(value);
    VARIANT v{};
    accessor->get_value(&v);
    // The result is converted in place; on failure v keeps its original type and value, so a
    // caller asking for VT_R8 may get, for example, a VT_BSTR.
    VariantChangeType(&v, &v, 0, target);
    return v;
}

VARIANT reference_wkt(stelmar::spatial_reference* reference)
{
    // A missing reference gives an empty VT_BSTR, not VT_NULL.
    return text_variant(reference ? spatial_reference_wkt(reference) : wide_string());
}

} // namespace

std::u16string gp_data_type_name(stelmar::gp_data_type* type)
{
    CComBSTR name;
    if (type) type->get_name(&name);
    return name ? std::u16string(name.m_str, name.Length()) : std::u16string();
}

std::u16string gp_type_name(stelmar::gp_value* value)
{
    CComPtr<stelmar::gp_data_type> type;
    if (value) value->get_data_type(&type);
    return gp_data_type_name(type);
}

const gp_converter_table& gp_value_converters()
{
    // The function-local static is built on the first call; C++ makes that first build run once
    // even when threads race.
    static const gp_converter_table table = [] {
        gp_converter_table made;
        const auto add = [&](const char16_t* name, VARIANT (*to_variant)(stelmar::gp_value*)) {
            made.emplace(name, gp_value_converter{to_variant, variant_to_gp_value});
        };
        add(u"GPDouble", gp_double_to_variant);
        add(u"GPLong", gp_long_to_variant);
        add(u"GPBoolean", gp_boolean_to_variant);
        add(u"GPString", gp_value_as_text);
        add(u"GPSpatialReference", gp_spatial_reference_to_variant);
        add(u"GPCoordinateSystem", gp_coordinate_system_to_variant);
        add(u"GPExtent", gp_extent_to_variant);
        add(u"GPMultiValue", gp_multivalue_to_variant);
        add(u"GPRasterLayer", gp_layer_value);
        add(u"GPFeatureLayer", gp_layer_value);
        return made;
    }();
    return table;
}

VARIANT gp_value_to_variant(stelmar::gp_value* value)
{
    if (!value) return null_variant();
    // Starts as empty, so if get_is_empty fails and leaves the flag alone, the value converts to
    // VT_NULL.
    VARIANT_BOOL empty = VARIANT_TRUE; // a query that does not answer counts as empty
    value->get_is_empty(&empty);
    if (empty != VARIANT_FALSE) return null_variant();
    const gp_converter_table& table = gp_value_converters();
    // A value whose type has no name looks up the empty string, which is not in the table, so it
    // falls back to text.
    const auto found = table.find(gp_type_name(value));
    if (found != table.end()) return found->second.to_variant(value);
    return gp_value_as_text(value);
}

HRESULT variant_to_gp_value(const VARIANT& v, stelmar::gp_value* value)
{
    // An empty or null VARIANT first marks the value empty and then still passes through the steps
    // below.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) value->set_empty();
    CComQIPtr<stelmar::gp_value_variant> accessor(value);
    if (accessor) {
        CComVariant copy(v);
        // A copy is passed because put_value takes a non-const pointer; the copy is cleared when
        // this returns.
        return accessor->put_value(&copy);
    }
    CComVariant changed;
    BSTR text = nullptr;
    // A VT_BSTR is used as it is. Other types are converted, and if the conversion fails, text
    // stays null and set_text receives null.
    if (v.vt == VT_BSTR)
        text = v.bstrVal;
    else if (SUCCEEDED(changed.ChangeType(VT_BSTR, &v)))
        text = changed.bstrVal;
    CComPtr<IUnknown> answer;
    return value->set_text(text, &answer);
}

VARIANT gp_double_to_variant(stelmar::gp_value* value) { return scalar_to_variant(value, VT_R8); }
VARIANT gp_long_to_variant(stelmar::gp_value* value) { return scalar_to_variant(value, VT_I4); }
VARIANT gp_boolean_to_variant(stelmar::gp_value* value) { return scalar_to_variant(value, VT_BOOL); }

VARIANT gp_value_as_text(stelmar::gp_value* value)
{
    BSTR text = nullptr;
    if (value) value->get_text(&text);
    return bstr_variant(text);
}

VARIANT gp_spatial_reference_to_variant(stelmar::gp_value* value)
{
    CComPtr<stelmar::spatial_reference> reference;
    if (CComQIPtr<stelmar::gp_spatial_reference_value> holder(value); holder)
        holder->get_spatial_reference(&reference);
    else
        reference = CComQIPtr<stelmar::spatial_reference>(value);
    // The value may hold its reference through the holder interface or be a spatial reference
    // itself; either way the WKT text is what comes back.
    return reference_wkt(reference);
}

VARIANT gp_coordinate_system_to_variant(stelmar::gp_value* value)
{
    CComPtr<stelmar::spatial_reference> reference;
    if (CComQIPtr<stelmar::gp_coordinate_system_value> holder(value); holder) holder->get_spatial_reference(&reference);
    return reference_wkt(reference);
}

VARIANT gp_extent_to_variant(stelmar::gp_value* value)
{
    CComQIPtr<stelmar::gp_extent_value> extent(value);
    if (!extent) return gp_value_as_text(value);
    LONG kind = 0;
    extent->get_kind(&kind);
    CComPtr<stelmar::envelope> envelope;
    extent->get_envelope(&envelope);
    // Only the envelope kind becomes a named list; every other extent kind falls back to the
    // value's text.
    if (kind != stelmar::gp_extent_kind::envelope) return gp_value_as_text(value);
    return extent_to_list(envelope);
}

VARIANT gp_multivalue_to_variant(stelmar::gp_value* value)
{
    CComQIPtr<stelmar::gp_multi_value> list(value);
    // A value that is not a multivalue gives VT_EMPTY, unlike the VT_NULL that gp_value_to_variant
    // gives for empty values.
    if (!list) return VARIANT{};
    CComPtr<stelmar::gp_data_type> member_type;
    list->get_member_data_type(&member_type);
    const gp_converter_table& table = gp_value_converters();
    const auto found = table.find(gp_data_type_name(member_type));
    // The converter is chosen once from the member data type and applied to every member.
    const auto convert = found != table.end() ? found->second.to_variant : gp_value_as_text;
    LONG count = 0;
    list->get_count(&count);

    CComVariant result;
    result.vt = VT_ARRAY | VT_VARIANT;
    // The array is only made for the first member, so a list with no members comes back tagged as
    // an array with a null parray.
    result.parray = nullptr;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::gp_value> member;
        list->get_member(i, &member);
        CComVariant converted;
        hold(converted, convert(member));
        if (!result.parray) {
            result.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
            if (!result.parray) AtlThrow(E_OUTOFMEMORY);
        }
        // The array grows by one element for each member; for the third member (i = 2) it is
        // resized to 3 and slot 2 is written.
        SAFEARRAYBOUND grown{static_cast<ULONG>(i) + 1, 0};
        if (FAILED(SafeArrayRedim(result.parray, &grown)) || FAILED(SafeArrayLock(result.parray)))
            AtlThrow(E_OUTOFMEMORY);
        // Ownership of the member moves into the slot only after the growth and lock succeed. If
        // either fails, converted and result still own what they hold and clear it as the
        // exception passes.
        static_cast<VARIANT*>(result.parray->pvData)[i] = release(converted);
        SafeArrayUnlock(result.parray);
    }
    return release(result);
}

} // namespace tess
