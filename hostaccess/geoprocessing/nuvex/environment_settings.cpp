/*
 * Reaches the environment's settings array through the Nuvex classes. The geoprocessing utilities
 * are created and held for the whole call, then an environment owner is created only to get the
 * environment object from it. A failed creation of either gives null; a missing holder or settings
 * object also gives null.
 */
#include "geoprocessing/environment_settings.h"

#include "entry/server_context.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/gp_environment.h"

namespace tess {

// The environment object comes from an owner class of its own; the
// geoprocessing utilities must be there too.
CComPtr<stelmar::gp_array> environment_settings()
{
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context)) ||
        !utilities)
        return nullptr;
    CComPtr<stelmar::gp_array> settings;
    CComPtr<stelmar::gp_environment_holder> holder;
    {
        // The owner lives only in this scope and is released once the holder has been taken from
        // the environment it gives.
        CComPtr<stelmar::gp_environment_owner> owner;
        if (FAILED(owner.CoCreateInstance(stelmar::clsid::gp_environment_owner, nullptr, any_server_context)) ||
            !owner)
            return nullptr;
        CComPtr<IUnknown> environment;
        owner->get_environment(&environment);
        holder = CComQIPtr<stelmar::gp_environment_holder>(environment);
    }
    // settings stays null when the environment does not expose the holder interface.
    if (holder) holder->get_settings(&settings);
    return settings;
}

} // namespace tess
