// R warnings from code below a routine's outermost frame. With
// options(warn = 2) R turns a warning into an error, and R's error is a
// longjmp that must not cross our C++ frames: r_safely makes it an r_error
// with the same text, thrown like every other error of a routine.
#pragma once

#include <string>

namespace tess::r {

// Rf_warning("%s", text): the text is data, never a format.
void raise_r_warning(const std::string& text);

} // namespace tess::r
