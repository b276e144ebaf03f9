#include "subcommands.h"

#include "portal/portal_command.h"

#include <vector>

namespace tessellon {

int run_portal(std::span<const std::string> arguments)
{
    // The command's own interface takes the C form of the words.
    std::vector<std::string> words(arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return run_portal_command(static_cast<int>(words.size()), argv.data());
}

} // namespace tessellon
