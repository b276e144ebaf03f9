// Rconnect's step once R runs: which host object is connected.
#pragma once

#include <cstdint>

namespace tess::r {

// The host's value that disconnects.
inline void* const disconnect_host = reinterpret_cast<void*>(uintptr_t{1});

// Connects h (disconnect_host: none; null: keeps none), taking the runner
// from the object connected before; answers that object, or disconnect_host
// when there was none.
void* switch_host(void* h);

} // namespace tess::r
