// How R ends inside the host. Once R runs, the process ends through R's
// quit: R's clean-up runs, stdio is flushed and the process ends at once,
// without static destructors (the other thread waits on objects they would
// destroy).
#pragma once

namespace tess::r {

// Registered as R's CleanUp and Suicide hooks by start_r.
void install_r_exit_hooks();

} // namespace tess::r
