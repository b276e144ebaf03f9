// tessellon console: R's console through the tool runner, a line at a time;
// an incomplete expression takes the next line too.
#include "console_host.h"
#include "console_tool.h"
#include "r_session.h"
#include "subcommands.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace tessellon {

int run_console(std::span<const std::string> arguments)
{
    session_options options;
    if (!read_session_options(arguments, options)) return 1;
    if (!options.rest.empty()) {
        std::fprintf(stderr, "tessellon console: unexpected argument '%s'\n", options.rest.front().c_str());
        return 1;
    }
    console_host host(options.progress);
    r_session session;
    if (!session.connect(options, host)) return 2;
    std::string pending;
    for (;;) {
        std::fputs(pending.empty() ? "> " : "+ ", stdout);
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line)) break;
        pending = pending.empty() ? line : pending + "\n" + line;
        if (run_console_line(session, pending) != line_result::incomplete) pending.clear();
    }
    std::fputs("\n", stdout);
    session.quit(0);
}

} // namespace tessellon
