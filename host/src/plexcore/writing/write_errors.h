// The failure codes the writing roles give beyond the common ones.
#pragma once

#include "winc/errors.h"

namespace host {

// Win32 codes the platform layer does not name.
inline constexpr HRESULT already_exists = HRESULT_FROM_WIN32(183u); // ERROR_ALREADY_EXISTS
inline constexpr HRESULT not_found = HRESULT_FROM_WIN32(1168u);     // ERROR_NOT_FOUND

} // namespace host
