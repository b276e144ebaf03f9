// The host's version as the portal operations read it: v = 100 x major +
// 10 x minor + third of the core library's product version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tess {

// Hosts below it read the session through the older form.
inline constexpr uint32_t newer_session_version = 1260;

// Unsigned, so a third word of 10 or more counts in unchanged (12.5.10 is 1260).
uint32_t portal_version_number(const std::array<uint16_t, 4>& core_version);

// Binds on the first call (host_status). nullopt when the first word is 0:
// the binding failed or the core library has no version, and the portal
// operations then do nothing.
std::optional<uint32_t> bound_host_version();

} // namespace tess
