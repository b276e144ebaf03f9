// tessellon run: one script tool, its outputs printed as "NAME = TEXT".
// Exit status 0, 1 after an error, 2 when R did not start, 130 when the tool
// was cancelled (Ctrl-C); a tool that ends R fails with R's status, or 1.
#include "console_host.h"
#include "host_signals.h"
#include "r_session.h"
#include "subcommands.h"
#include "tool_arguments.h"
#include "tool_parameters_builder.h"
#include "utf8_text.h"

#include <cstdio>
#include <filesystem>

namespace tessellon {
namespace {

// A shell's status for a command ended by SIGINT.
constexpr int cancelled_status = 130;

} // namespace

int run_script_tool(std::span<const std::string> arguments)
{
    session_options options;
    if (!read_session_options(arguments, options)) return 1;
    const std::optional<tool_request> request = read_tool_request(options.rest);
    if (!request) return 1;
    console_host host(options.progress);
    r_session session;
    if (!session.connect(options, host)) return 2;

    parameter_array parameters;
    bool ready = parameters.create() && add_layers(request->layers);
    for (const parameter_request& p : request->parameters) ready = ready && parameters.append(p);
    if (!ready) session.quit(1);

    std::error_code failed;
    const std::filesystem::path script = std::filesystem::absolute(request->script, failed);
    host.set_tool_running(true);
    const int ran = session.run_tool(to_utf16(failed ? request->script : script.string()), parameters.get());
    host.set_tool_running(false);
    if (ran == tess::tool_cancelled) {
        std::fputs("tessellon: the tool was cancelled\n", stderr);
        // The Ctrl-C is spent; R's own quit must not see it again.
        take_interrupt();
        session.quit(cancelled_status);
    }
    const bool error = host.take_error() || ran != 0;
    for (const auto& [name, text] : parameters.outputs()) std::printf("%s = %s\n", name.c_str(), text.c_str());
    session.quit(error ? 1 : 0);
}

} // namespace tessellon
