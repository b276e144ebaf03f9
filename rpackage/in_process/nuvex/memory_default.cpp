#include "in_process/memory_default.h"

namespace tess::r {

// All of the machine's memory.
uint64_t default_memory_limit(uint64_t total_physical_bytes) { return total_physical_bytes >> 20; }

} // namespace tess::r
