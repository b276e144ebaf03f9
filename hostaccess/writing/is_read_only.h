// The read-only test of a folder that is to receive a new container.
#pragma once

#include "wide_string.h"

namespace tess {

// True when the path's file-system status cannot be read, or it carries no
// write permission at all (the platform's form of the read-only attribute:
// no write bit for anyone).
bool is_read_only(const wide_string& path);

} // namespace tess
