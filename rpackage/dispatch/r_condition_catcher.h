// R work on the host thread. An R error raised there would jump to a context
// on the R thread's stack, so every piece of it runs inside one R condition
// catcher: errors and interrupts are exiting handlers, and calling handlers
// stay in place, so a warning raised there still reaches the command
// wrapper's handler (R's top-level guard would drop it).
#pragma once

#include <functional>

namespace tess::r {

// Runs body; true when it ran to its end. A caught R error's message, or
// the text of a C++ exception body threw, is appended to the pending error.
// A caught interrupt stays pending, for R to take on its own thread.
bool run_catching_r_conditions(const std::function<void()>& body) noexcept;

} // namespace tess::r
