// The class context every host object is created with: in-process server and
// handler, local and remote server.
#pragma once

#include "winc/types.h"

namespace tess {

inline constexpr DWORD any_server_context = 0x17;

} // namespace tess
