// The state of the host's portals as a named list (slot 14).
#pragma once

#include "winc/platform.h"

#include <cstdint>

namespace tess {

// "url", "version", "token", "user", "session", "organization" of the active
// portal when it is signed in, then "portals" (the others signed in) and
// "offlines" (the known ones that are not), each only when it has something.
// VT_NULL when there is no sign-on object or no active portal. Leaves no error
// text; host_version picks the session query's form.
VARIANT read_portal_status(uint32_t host_version);

} // namespace tess
