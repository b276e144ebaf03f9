// Rconnect: the host application's one entry into R.
#include "dispatch/host_object.h"
#include "in_process/r_start.h"
#include "in_process/tool_runner.h"

#include <cstdint>

namespace tess::r {
namespace {

enum connect_states { never_started = 0, start_failed = 1, running = 2 };

int connect_state = never_started;

// The host's value that disconnects.
void* const disconnect = reinterpret_cast<void*>(uintptr_t{1});

void* reconnect(void* h)
{
    host_object* previous = current_host();
    if (previous) previous->tool_runner = nullptr;
    if (h == disconnect) {
        set_current_host(nullptr);
        return disconnect;
    }
    auto* next = static_cast<host_object*>(h);
    set_current_host(next);
    // The host already connected keeps its runner too.
    if (next) next->tool_runner = run_tool;
    return previous ? static_cast<void*>(previous) : disconnect;
}

} // namespace

} // namespace tess::r

extern "C" __attribute__((visibility("default"))) void* Rconnect(void* h)
{
    using namespace tess::r;
    if (connect_state == never_started) {
        // R starts once per process and must have a host to talk to.
        if (!h || h == disconnect) return nullptr;
        connect_state = start_failed;
        set_current_host(static_cast<host_object*>(h));
        const bool started = start_embedded_r();
        set_current_host(nullptr);
        if (!started) return nullptr;
        connect_state = running;
    }
    if (connect_state != running) return nullptr;
    return reconnect(h);
}
