// The script-tool runner the host gets in word 1 of its host object.
#pragma once

#include "wide_string.h"

namespace tess::r {

// Process-wide, 0 at load: run N keeps its data in .gptoolN.
extern int tool_run_counter;

// Host thread: runs the R script tool at script_path with the host's
// parameter array. 0 when the tool ran (or there was nothing to do, or it
// ended with an error); 1 when its command was incomplete, or another run or
// command was still running; 2 when an interrupt (Ctrl-C) reached R's top
// level before the tool returned.
int run_tool(const wide_char* script_path, void* parameter_array);

} // namespace tess::r
