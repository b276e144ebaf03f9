#include "dispatch/host_object.h"

namespace tess::r {

namespace {
// Written only on the host thread; the baton orders the readers.
void* connected_host = nullptr;
} // namespace

void* current_host() noexcept { return connected_host; }
void set_current_host(void* host) noexcept { connected_host = host; }

} // namespace tess::r
