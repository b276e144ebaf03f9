/*
 * Turns the core library's product version into the portal operations' version number, and reads
 * that number from the bound host's status record.
 */
#include "portal/nuvex/portal_host_version.h"

#include "entry/host_binding.h"

namespace tess {

uint32_t portal_version_number(const std::array<uint16_t, 4>& core_version)
{
    return 100u * core_version[0] + 10u * core_version[1] + core_version[2];
}

std::optional<uint32_t> bound_host_version()
{
    const host_status_record* status = host_status();
    if (status == nullptr || status->core_version[0] == 0) return std::nullopt;
    return portal_version_number(status->core_version);
}

} // namespace tess
