// Ctrl-C in the application. The handler only notes it: while R runs, the
// host object's poll_break answers it to R; at the console's prompt, the
// line reader wakes on it. R's own handlers (Sys.sleep installs one) may
// only run on R's thread, so every other thread keeps SIGINT blocked.
#pragma once

namespace tessellon {

void catch_interrupts();
// True once per Ctrl-C since the last call.
bool take_interrupt() noexcept;
// Readable after a Ctrl-C until drain_interrupt_wakeups; for poll().
int interrupt_wakeup_fd() noexcept;
void drain_interrupt_wakeups() noexcept;

// SIGINT blocked or not on the calling thread (threads inherit it).
void block_interrupts_here(bool blocked) noexcept;

} // namespace tessellon
