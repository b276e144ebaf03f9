// The host's geoprocessing environment, setting by setting.
#pragma once

#include "host_api.h"

namespace tess {

// Calls `callback` with the name and converted value of every setting that
// has a value object, in the host's order; the VARIANT is cleared after each
// call. False when the host's objects cannot be reached, with the reason in
// the error channel (a settings file that does not read), or when the
// callback returns false; an empty callback throws std::bad_function_call.
bool enumerate_environment(const environment_callback& callback);

} // namespace tess
