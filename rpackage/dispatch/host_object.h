// The host object of the connected host application (its layout is shared
// with the host, in include/host_object_layout.h).
#pragma once

#include "host_object_layout.h"

namespace tess::r {

using tess::host_object;

// The connected host object; null in standalone R and while disconnected.
host_object* current_host() noexcept;
void set_current_host(host_object* host) noexcept;

} // namespace tess::r
