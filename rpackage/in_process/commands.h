// Commands: one R command handed from the host thread to the R thread,
// wrapped so that its errors and warnings go to the host, while the host
// thread serves its queue until R waits for input again.
#pragma once

#include <string>

namespace tess::r {

// Process-wide, 0 at load: incremented for every non-empty command; command
// N lives in R as .tess_cmdN while it runs.
extern int command_counter;

// Host thread, R waiting for input. 1 when the command was run; 2 when the
// text is an incomplete R expression, or another command or tool run is
// still running (nothing was run then).
int run_command(const char* text);

// run_command for a caller that holds the host thread busy itself.
int run_command_while_busy(const char* text);

// Parses text and, unless it is incomplete, binds it as .tess_cmdN (N the
// current counter) in R's global environment. R's parse status.
int define_command(const char* text);

// The line R reads for command N > 0.
std::string command_wrapper_line(int n);

// True while a command or tool run is in progress on the host thread.
bool r_is_busy() noexcept;

// Marks the host thread busy for its lifetime.
class busy_scope {
public:
    busy_scope() noexcept;
    ~busy_scope();
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;
};

} // namespace tess::r
