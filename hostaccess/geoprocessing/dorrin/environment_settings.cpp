#include "geoprocessing/environment_settings.h"

#include "entry/server_context.h"

#include "stelmar/class_ids.h"
#include "stelmar/dorrin_layers.h"
#include "stelmar/gp_environment.h"

namespace tess {

// The geoprocessing utilities hand out the environment themselves; no other
// host object is made.
CComPtr<stelmar::gp_array> environment_settings()
{
    CComPtr<stelmar::dorrin_geoprocessing_utilities> utilities;
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context)) ||
        !utilities)
        return nullptr;
    CComPtr<IUnknown> environment;
    utilities->get_environment(&environment);
    CComQIPtr<stelmar::gp_environment_holder> holder(environment);
    CComPtr<stelmar::gp_array> settings;
    if (holder) holder->get_settings(&settings);
    return settings;
}

} // namespace tess
