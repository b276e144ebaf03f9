// The step of host_status where the editions differ: how the process is
// bound to the host and what a failure says.
#pragma once

#include "wide_string.h"

namespace tess {

// The status record's message while no binding has succeeded.
const char16_t* binding_failure_text() noexcept;

// Binds the process to the edition's host; on success install_dir receives
// the folder the record reports and COM is initialised on this thread.
bool bind_edition_host(wide_string& install_dir);

// Adds what the machine tells about a failed binding to its message.
void explain_binding_failure(wide_string& message);

} // namespace tess
