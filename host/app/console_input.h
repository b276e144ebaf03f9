// The console's input, a line at a time, that a Ctrl-C at the prompt
// interrupts: the typed text is dropped and a new prompt follows, as in R.
#pragma once

#include <string>

namespace tessellon {

class console_input {
public:
    enum class result { line, interrupted, ended };

    // Waits for a whole line (without its line end) or a Ctrl-C; the last
    // line of input counts even without a line end.
    result read_line(std::string& line);

private:
    bool take_buffered_line(std::string& line);

    std::string buffered_;
    bool ended_ = false;
};

} // namespace tessellon
