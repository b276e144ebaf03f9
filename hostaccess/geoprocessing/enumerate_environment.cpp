#include "geoprocessing/enumerate_environment.h"

#include "entry/error_channel.h"
#include "geoprocessing/environment_settings.h"
#include "geoprocessing/gp_value_converters.h"

#include "stelmar/gp_environment.h"
#include "stelmar/gp_parameters.h"

#include "winc/atl.h"

namespace tess {

bool enumerate_environment(const environment_callback& callback)
{
    // A failure's text is this call's own: the host's reason (the settings
    // file and where it went wrong), else ours, never one left from before.
    SetErrorInfo(0, nullptr);
    CComPtr<stelmar::gp_array> settings = environment_settings();
    if (!settings) {
        set_error_info_unless_described(u"the host's geoprocessing environment cannot be reached");
        return false;
    }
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
