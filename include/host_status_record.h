// What binding to the installed host left behind; read directly by the R side,
// so the field order and widths are fixed.
#pragma once

#include "wide_string.h"

#include <array>
#include <cstdint>

namespace tess {

struct host_status_record {
    // Empty before the first host_status call and after a successful binding;
    // otherwise the failure text, whose first character is '-'.
    wide_string message;
    // Product version of the host core library: major, minor, third, fourth.
    std::array<uint16_t, 4> core_version{};
    // The installation folder exactly as registered (not its bin folder).
    wide_string install_dir;
};

} // namespace tess
