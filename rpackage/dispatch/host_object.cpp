#include "dispatch/host_object.h"

namespace tess::r {

namespace {
// Written only on the host thread; the baton orders the readers.
host_object* connected_host = nullptr;
} // namespace

host_object* current_host() noexcept { return connected_host; }
void set_current_host(host_object* host) noexcept { connected_host = host; }

} // namespace tess::r
