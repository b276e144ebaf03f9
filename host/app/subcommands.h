// The application's subcommands: `tessellon NAME ARGS...` runs the entry of
// that name with the arguments after it. A new command is one entry of the
// table in subcommands.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessellon {

// Takes the arguments after the command's name; returns the exit status.
using subcommand_function = int (*)(std::span<const std::string> arguments);

struct subcommand {
    std::string_view name;
    subcommand_function run;
    std::string_view usage;
};

std::span<const subcommand> subcommands();

int run_script_tool(std::span<const std::string> arguments);
int run_console(std::span<const std::string> arguments);
int run_portal(std::span<const std::string> arguments);
int run_mosaic(std::span<const std::string> arguments);

} // namespace tessellon
