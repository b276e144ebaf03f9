/*
 * Turns a geoprocessing type name into a new value object. make_gp_value chooses the kind by exact
 * name: GPDouble, GPLong and GPBoolean become scalars of a fixed variant type, and any name it
 * does not know becomes a text value. make_gp_value_from_text then sets the text on the new value,
 * and make_gp_list_of_members builds a list from whole member texts. A list given no member type
 * holds GPString members.
 */
#include "geoprocessing/value_kinds.h"
#include "geoprocessing/value_objects.h"

#include "datasets/object_support.h"

#include "winc/atl.h"

namespace host {
namespace {

std::u16string_view list_member_type(std::u16string_view member_type)
{
    return member_type.empty() ? u"GPString" : member_type;
}

} // namespace

HRESULT make_gp_value(std::u16string_view type_name, std::u16string_view member_type, stelmar::gp_value** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (type_name == u"GPDouble") return make_scalar_value(type_name, VT_R8, out);
    if (type_name == u"GPLong") return make_scalar_value(type_name, VT_I4, out);
    if (type_name == u"GPBoolean") return make_scalar_value(type_name, VT_BOOL, out);
    if (type_name == u"GPSpatialReference") return make_spatial_reference_value(out);
    if (type_name == u"GPCoordinateSystem") return make_coordinate_system_value(out);
    if (type_name == u"GPExtent") return make_extent_value(out);
    // Lists created here separate their members with ';'.
    if (type_name == u"GPMultiValue") return make_multi_value(list_member_type(member_type), u';', out);
    if (type_name == u"GPFeatureLayer" || type_name == u"GPRasterLayer") return make_layer_value(type_name, out);
    return make_text_value(type_name, out);
}

HRESULT make_gp_value_from_text(std::u16string_view type_name, std::u16string_view member_type, BSTR text,
                                stelmar::gp_value** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComPtr<stelmar::gp_value> value;
    HRESULT hr = make_gp_value(type_name, member_type, &value);
    if (FAILED(hr)) return hr;
    CComPtr<IUnknown> answer;
    // The answer from set_text is discarded. On failure *out stays null and the new value is
    // released.
    hr = value->set_text(text, &answer);
    if (FAILED(hr)) return hr;
    *out = value.Detach();
    return S_OK;
}

HRESULT make_gp_list_of_members(std::u16string_view member_type, const std::vector<std::u16string>& member_texts,
                                stelmar::gp_value** out)
{
    return make_multi_value_of_members(list_member_type(member_type), member_texts, out);
}

} // namespace host
