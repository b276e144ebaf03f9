// The object that holds the geoprocessing environment of the installation's
// settings file.
#pragma once

#include "winc/unknown.h"

namespace host {

// A new environment object answering gp_environment_holder; fails with the
// reason when the settings file does not read.
HRESULT make_environment_object(IUnknown** environment);

} // namespace host
