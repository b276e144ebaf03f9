// One input or output parameter of a script tool.
#pragma once

#include "wide_string.h"

#include "winc/variant.h"

namespace tess {

struct tool_parameter_entry {
    // Owned by the entry; cleared when the tool_parameters object is destroyed.
    VARIANT value{};
    wide_string name;
};

} // namespace tess
