// A script tool's parameters: the inputs and outputs with their names, and a
// way to set each output. The slot order is the interface between the two
// libraries and must not change.
#pragma once

#include "tool_parameter_entry.h"

#include "winc/variant.h"

#include <vector>

namespace tess {

class tool_parameters {
public:
    // Slot 0. Bit 0 of flags deletes the object; the R side passes 1.
    virtual void destroy(int flags) = 0;
    virtual const std::vector<tool_parameter_entry>* inputs() = 0;
    virtual const std::vector<tool_parameter_entry>* outputs() = 0;
    virtual bool set_output(int index, const VARIANT* value) = 0;

protected:
    ~tool_parameters() = default;
};

} // namespace tess
