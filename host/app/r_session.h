// R inside the application: the package's library, loaded from the file R
// itself loads, adopts the host object; the tool runner it hands back is
// the one way to run R code.
#pragma once

#include "console_host.h"

#include <span>
#include <string>
#include <vector>

namespace tessellon {

// The options every R command takes, and the arguments left after them.
struct session_options {
    std::string package_dir;
    progress_style progress = default_progress_style();
    std::vector<std::string> rest;
};

// Takes --package DIR and --progress bar|plain|none out of arguments; false
// (with a message) for an option without its value or an unknown style.
bool read_session_options(std::span<const std::string> arguments, session_options& out);

// The installation folder: the parent of the folder holding this program.
std::string install_dir();

class r_session {
public:
    // Loads the package's library and connects host; false, with a message,
    // when R did not start.
    bool connect(const session_options& options, console_host& host);
    // The runner of the connected host: its answer.
    int run_tool(const std::u16string& script, void* parameter_array) const;
    // Ends the process through R's quit with status (never returns).
    [[noreturn]] void quit(int status);

private:
    tess::tool_runner_function tool_runner_ = nullptr;
};

} // namespace tessellon
