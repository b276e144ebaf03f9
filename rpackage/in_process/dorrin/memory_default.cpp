#include "in_process/memory_default.h"

namespace tess::r {

// The machine's memory, but no more than a 32-bit process can use: 3072 MB
// from 3 GiB up.
uint64_t default_memory_limit(uint64_t total_physical_bytes)
{
    constexpr uint64_t cap_mb = 3072;
    constexpr uint64_t three_gib = 0xC0000000;
    if (total_physical_bytes < three_gib) return total_physical_bytes >> 20;
    return cap_mb;
}

} // namespace tess::r
