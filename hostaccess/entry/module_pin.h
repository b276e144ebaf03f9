// Keeping this library loaded until the process ends, once it has loaded
// libraries whose code may call back into it or outlive an unload.
#pragma once

namespace tess {

// Pins the module that holds this library's code; failure is ignored.
void pin_own_module() noexcept;

} // namespace tess
