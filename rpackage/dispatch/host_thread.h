// The one thread on which the host-access library is used: R's thread in
// standalone R, the host's thread in process. 0 until a thread is bound; once
// bound it stays bound for the life of the process.
//
// A fork copies only the forking thread. Forked on the host thread (R's own
// thread, as parallel's mclapply forks in standalone R), the child's one
// thread stays the host thread under its new thread id. Forked on any other
// thread (the R thread in process), the child has no host thread at all, and
// nothing in it may wait for one.
#pragma once

#include "winc/kernel.h"

namespace tess::r {

// The error of a guarded call in a child that has no host thread.
inline constexpr const char* no_host_thread_text = "The host thread does not exist in this forked process";

DWORD host_thread() noexcept;
// Binds thread when no thread is bound yet; true when this call bound it.
bool bind_host_thread(DWORD thread) noexcept;
bool on_host_thread() noexcept;
// False only in a process forked, at any depth, from a thread other than the
// bound host thread.
bool host_thread_exists() noexcept;

} // namespace tess::r
