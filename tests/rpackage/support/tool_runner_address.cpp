// The tool runner as the R-free tests see it: an address the host object
// receives, never called.
#include "in_process/tool_runner.h"

namespace tess::r {

int run_tool(const wide_char*, void*) { return 1; }

} // namespace tess::r
