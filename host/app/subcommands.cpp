/*
 * Lists the application's subcommands, each with its name, its entry function and the usage line
 * without the program's name. subcommands() hands out the constant array as a span, in the order
 * written here.
 */
#include "subcommands.h"

namespace tessellon {
namespace {

constexpr subcommand table[] = {
    {"run", run_script_tool,
     "run SCRIPT|TOOL_FILE [--in NAME:TYPE=TEXT]... [--out NAME:TYPE]... [--layer NAME=KIND:PATH[|DEFINITION_QUERY[|SELECTED_IDS]]]... "
     "[--package DIR] [--progress bar|plain|none]"},
    {"console", run_console, "console [--package DIR] [--progress bar|plain|none]"},
    {"portal", run_portal, "portal add-account [--config FILE] URL USER (the password on standard input)"},
    {"mosaic", run_mosaic, "mosaic create GDB/NAME [OPTION]... FILE..."},
};

} // namespace

std::span<const subcommand> subcommands() { return table; }

} // namespace tessellon
