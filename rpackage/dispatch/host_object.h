// The host object of the connected host application. Its layout is the
// edition's (include/host_object_layout.h, include/dorrin_host_object_layout.h),
// so the rest of the library holds it untyped and reaches it through these
// functions only.
#pragma once

#include "wide_string.h"

namespace tess::r {

// The connected host object; null in standalone R and while disconnected.
void* current_host() noexcept;
void set_current_host(void* host) noexcept;

// The host's callbacks, with the threads of host_object_layout.h.
bool host_poll_break(void* host);
void host_message(void* host, const wide_char* text, int severity);
void host_progress_pos(void* host, int position);
void host_progress_label(void* host, const wide_char* text);

// Adoption by Rconnect hands the object the tool runner; an object that
// another replaces loses it.
void adopt_host(void* host);
void release_host(void* host);

} // namespace tess::r
