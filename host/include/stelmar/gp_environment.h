// The geoprocessing environment: one ordered list of settings per process,
// read on first use from <install>/Resources/geoprocessing/environment.json
// or from the file TESS_HOST_ENVIRONMENT_FILE names (format in
// host/README.md). Reached from the creatable class gp_environment_owner:
//   gp_environment_owner -> environment object -> gp_environment_holder
//   -> gp_array of settings.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct gp_array;
struct gp_value;

struct gp_environment_owner : IUnknown {
    WINC_IID("88BD2CA5-E344-46D4-8699-90CF3BBB879A");
    // S_OK + the environment object, which answers gp_environment_holder. A
    // file that does not parse: E_FAIL with a description naming the file and
    // the position, and a null object.
    virtual HRESULT get_environment(IUnknown** environment) = 0;
};

struct gp_environment_holder : IUnknown {
    WINC_IID("5D21F54F-4CB3-4A08-93F5-24515A325B1B");
    // S_OK + an array of gp_environment_setting in the file's order.
    virtual HRESULT get_settings(gp_array** settings) = 0;
};

struct gp_environment_setting : IUnknown {
    WINC_IID("1EFDA337-B706-43A3-A121-056FCF3F28BE");
    virtual HRESULT get_name(BSTR* name) = 0;
    // S_OK + the setting's value object (shared: changes through it persist
    // for the process).
    virtual HRESULT get_value(gp_value** value) = 0;
};

} // namespace stelmar
