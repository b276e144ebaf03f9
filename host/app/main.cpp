// tessellon, the stand-in host application: R runs inside it for script
// tools and a console, as it does inside the host.
#include "host_signals.h"
#include "subcommands.h"

#include "winc/com.h"

#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: tessellon COMMAND ARGS...\n", stderr);
    for (const tessellon::subcommand& command : tessellon::subcommands())
        std::fprintf(stderr, "  tessellon %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
    return 64;
}

// The host keeps one thread in the multithreaded apartment, so that objects
// can be created from threads that joined no apartment (the R thread).
// It has joined before the command runs.
void start_free_threaded_worker()
{
    std::promise<void> joined;
    std::future<void> joined_yet = joined.get_future();
    std::thread([joined = std::move(joined)]() mutable {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        joined.set_value();
        std::mutex m;
        std::condition_variable never;
        std::unique_lock lock(m);
        never.wait(lock, [] { return false; });
    }).detach();
    joined_yet.wait();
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
        start_free_threaded_worker();
        tessellon::catch_interrupts();
        return command.run(arguments);
    }
    std::fprintf(stderr, "tessellon: unknown command '%s'\n", name.c_str());
    return usage();
}
