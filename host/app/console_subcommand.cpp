// tessellon console: R's console through the tool runner, a line at a time;
// an incomplete expression takes the next line too. Ctrl-C at the prompt
// drops what was typed; during a line it cancels the line.
#include "console_host.h"
#include "console_input.h"
#include "console_tool.h"
#include "host_signals.h"
#include "r_session.h"
#include "subcommands.h"

#include <cstdio>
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
    console_input input;
    std::string pending;
    for (;;) {
        std::fputs(pending.empty() ? "> " : "+ ", stdout);
        std::fflush(stdout);
        std::string line;
        const console_input::result read = input.read_line(line);
        if (read == console_input::result::ended) break;
        if (read == console_input::result::interrupted) {
            std::fputs("\n", stdout);
            pending.clear();
            continue;
        }
        pending = pending.empty() ? line : pending + "\n" + line;
        if (run_console_line(session, pending) != line_result::incomplete) pending.clear();
        // A Ctrl-C that came too late for the line is not one for the next.
        drain_interrupt_wakeups();
        take_interrupt();
    }
    std::fputs("\n", stdout);
    session.quit(0);
}

} // namespace tessellon
