// Whether an interrupt reached R's top level: a Ctrl-C that no handler of
// the running command took, so the command (a tool run) was cancelled.
#pragma once

namespace tess::r {

// R thread, in R's top-level context (where R reads console input); the
// first call installs a global calling handler for interrupts that notes
// each one nothing else took. Without it nothing is noted.
void watch_top_level_interrupts();

void forget_top_level_interrupt() noexcept;
bool top_level_interrupt_seen() noexcept;

} // namespace tess::r
