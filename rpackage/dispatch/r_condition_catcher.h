// R work on the host thread. R must never jump from there into frames of the
// R thread's stack, so each piece of it runs in a top-level context of its
// own, with R's interrupts held off (an interrupt or a time limit is R's to
// serve on the R thread), inside one R condition catcher: errors and
// interrupts are exiting handlers, and a warning is held for the routine's
// outermost frame, where the handlers of the calling code see it.
#pragma once

#include <functional>

namespace tess::r {

// Runs body; true when it ran to its end. A caught R error's message, or
// the text of a C++ exception body threw, is appended to the pending error.
// A caught interrupt stays pending, for R to take on its own thread.
bool run_catching_r_conditions(const std::function<void()>& body) noexcept;

} // namespace tess::r
