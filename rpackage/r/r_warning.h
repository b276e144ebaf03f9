// R warnings from code below a routine's outermost frame. Raising one there
// would let R jump out of our C++ frames (an exiting warning handler,
// options(warn = 2)); so the warning is held and raised by r_entry once the
// call's objects are gone (held_warnings.h).
#pragma once

#include <string>

namespace tess::r {

// Holds the warning text (data, never a format) for the routine's exit.
// Where options(warn) is 2 or more, R would make the warning an error and end
// the computation there: this throws r_error with R's text for that,
// "(converted from warning) <text>".
void raise_r_warning(const std::string& text);

} // namespace tess::r
