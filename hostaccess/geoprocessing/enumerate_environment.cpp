#include "geoprocessing/enumerate_environment.h"

#include "entry/server_context.h"
#include "geoprocessing/gp_value_converters.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/gp_environment.h"
#include "stelmar/gp_parameters.h"

#include "winc/atl.h"

namespace tess {
namespace {

CComPtr<stelmar::gp_array> environment_settings()
{
    CComPtr<stelmar::gp_array> settings;
    CComPtr<stelmar::gp_environment_holder> holder;
    {
        CComPtr<stelmar::gp_environment_owner> owner;
        if (FAILED(owner.CoCreateInstance(stelmar::clsid::gp_environment_owner, nullptr, any_server_context)) ||
            !owner)
            return nullptr;
        CComPtr<IUnknown> environment;
        owner->get_environment(&environment);
        holder = CComQIPtr<stelmar::gp_environment_holder>(environment);
    }
    if (holder) holder->get_settings(&settings);
    return settings;
}

} // namespace

bool enumerate_environment(const environment_callback& callback)
{
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context)) ||
        !utilities)
        return false;
    CComPtr<stelmar::gp_array> settings = environment_settings();
    if (!settings) return false;
    LONG count = 0;
    settings->get_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IUnknown> element;
        settings->get_element(i, &element);
        CComQIPtr<stelmar::gp_environment_setting> setting(element);
        if (!setting) continue;
        CComBSTR name;
        setting->get_name(&name);
        CComPtr<stelmar::gp_value> value;
        setting->get_value(&value);
        if (!value) continue;
        wide_string setting_name = name ? wide_string(name.m_str, name.Length()) : wide_string();
        CComVariant converted;
        static_cast<VARIANT&>(converted) = gp_value_to_variant(value);
        if (!callback(setting_name, converted)) return false;
    }
    return true;
}

} // namespace tess
