// The one thread on which the host-access library is used: R's thread in
// standalone R, the host's thread in process. 0 until a thread is bound; once
// bound it stays bound for the life of the process.
#pragma once

#include "winc/kernel.h"

namespace tess::r {

DWORD host_thread() noexcept;
// Binds thread when no thread is bound yet; true when this call bound it.
bool bind_host_thread(DWORD thread) noexcept;
bool on_host_thread() noexcept;

} // namespace tess::r
