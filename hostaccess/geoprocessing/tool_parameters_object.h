// The tool_parameters object that make_tool_parameters hands to the R side.
#pragma once

#include "tool_parameters.h"

#include "stelmar/gp_parameters.h"

#include "winc/atl.h"

#include <vector>

namespace tess {

// Splits the host's parameter array into inputs and outputs (converted
// values with their names) and the output parameters, in the array's order.
// A null array leaves the lists empty; an element that is not a parameter is
// skipped.
void split_tool_parameters(stelmar::gp_array* array, std::vector<tool_parameter_entry>& inputs,
                           std::vector<tool_parameter_entry>& outputs,
                           std::vector<CComPtr<stelmar::gp_parameter>>& output_objects);

// A new object over `array` (kept without a reference; the host keeps it
// alive for the tool run). Throws what splitting throws, the object freed.
tool_parameters* make_tool_parameters(void* host_object, stelmar::gp_array* array);

} // namespace tess
