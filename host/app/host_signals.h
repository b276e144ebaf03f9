// Ctrl-C while R runs: the handler only notes it; the host object's
// poll_break answers it to R.
#pragma once

namespace tessellon {

void catch_interrupts();
// True once per Ctrl-C since the last call.
bool take_interrupt() noexcept;

} // namespace tessellon
