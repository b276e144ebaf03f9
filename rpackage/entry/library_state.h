// Process-wide state of the package library. Every field is constant-
// initialised to zero, so it is valid already in the load hook, which runs
// before the library's dynamic initialisers may have run.
#pragma once

#include "host_api.h"

#include "winc/loader.h"

namespace tess::r {

// This library's own module (set at attach; the in-process start reads it).
extern HMODULE own_module;
// The loaded host-access library, null when not loaded.
extern HMODULE host_library;
// Its resolved `api` export, null when not found.
extern api_function api_entry;
// The host-access library's service object, never freed; null until loaded
// and bound. Every routine reaches the host through it.
extern host_api* host;
// True once R runs inside the host; passed to `api`.
extern bool in_process;

} // namespace tess::r
