// A routine's R warnings, held until its outermost frame. R raises a warning
// through its handlers: an exiting handler (tryCatch(warning = ...)) jumps,
// and options(warn = 2) makes it an error, which jumps too; neither may cross
// our C++ frames. So a warning waits here, in order, and r_entry raises it
// once every object of the call is gone, where R names the user's call.
#pragma once

#include <string>
#include <vector>

namespace tess::r {

// Keeps text (UTF-8) for the running routine's exit.
void hold_warning(std::string text);

namespace detail {
// Moves the held warnings into out (emptied first) and holds none.
void take_held_warnings(std::vector<std::string>& out);
} // namespace detail

} // namespace tess::r
