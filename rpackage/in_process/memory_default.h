// The memory limit of the in-process start when R_MAX_MEM_SIZE is unset:
// the edition's.
#pragma once

#include <cstdint>

namespace tess::r {

// In MB, from the machine's total physical memory.
uint64_t default_memory_limit(uint64_t total_physical_bytes);

} // namespace tess::r
