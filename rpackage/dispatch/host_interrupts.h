// R's interrupt (Ctrl-C) while the host works. R's signal handler only marks
// the interrupt pending and R acts on it at its next check, which never
// comes while a host call runs. The host has a cancel state of its own that
// it asks while it reads (the core library's export
// plexcore_set_cancel_check); answering it with R's pending interrupt lets
// a read that never ends fail, and R takes the interrupt after the call.
// In process the host reads on its own thread while the R thread waits; the
// waiting R thread asks the host object's poll_break and notes a break here,
// where the cancel check sees it.
#pragma once

namespace tess::r {

// Hands the bound host's cancel state the check below; nothing happens when
// the host's core library is not loaded or offers no cancel state.
void let_host_see_interrupts() noexcept;

// Non-zero while R has an interrupt pending or a break was noted. Only reads
// flags, so the host may ask it on any thread it reads on.
int r_interrupt_pending() noexcept;

// A break the host object answered while the R thread waited for a call.
void note_host_break() noexcept;
// True once per noted break; the R thread then makes it R's interrupt.
bool take_host_break() noexcept;

} // namespace tess::r
