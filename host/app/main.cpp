// tessellon, the stand-in host application: R runs inside it for script
// tools and a console, as it does inside the host.
#include "free_threaded_worker.h"
#include "host_signals.h"
#include "subcommands.h"

#include "winc/com.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: tessellon COMMAND ARGS...\n", stderr);
    for (const tessellon::subcommand& command : tessellon::subcommands())
        std::fprintf(stderr, "  tessellon %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string name = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const tessellon::subcommand& command : tessellon::subcommands()) {
        if (command.name != name) continue;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        tessellon::catch_interrupts();
        // The worker never takes SIGINT; this thread does until R starts.
        tessellon::block_interrupts_here(true);
        tessellon::start_free_threaded_worker();
        tessellon::block_interrupts_here(false);
        return command.run(arguments);
    }
    std::fprintf(stderr, "tessellon: unknown command '%s'\n", name.c_str());
    return usage();
}
