// Whether the library runs inside the host's process. Every `api` call writes
// it; dataset lookups read it to decide whether the host's open layers may be
// looked up by name. Atomic only so that a read on another thread is defined;
// the callers order it themselves (it is set before any dataset is opened).
#pragma once

#include <atomic>

namespace tess {

extern std::atomic<bool> in_process_mode;

} // namespace tess
