// Binding to the installed host: finding and loading its core library and
// reporting the outcome in the process-wide status record.
#pragma once

#include "host_status_record.h"

#include <cstdint>

namespace tess {

// Binds on the first call only; later calls return the record as that call
// left it (no retry after a failure). Reports nothing through the error channel.
const host_status_record* host_status() noexcept;

// The core library's product version: major in the lowest 16 bits, then
// minor, third and fourth; 0 when it cannot be read.
uint64_t host_core_version();

} // namespace tess
