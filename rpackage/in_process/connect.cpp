// Rconnect: the host application's one entry into R.
#include "dispatch/host_object.h"
#include "in_process/host_switch.h"
#include "in_process/r_start.h"

namespace tess::r {
namespace {

enum connect_states { never_started = 0, start_failed = 1, running = 2 };

int connect_state = never_started;

} // namespace

} // namespace tess::r

extern "C" __attribute__((visibility("default"))) void* Rconnect(void* h)
{
    using namespace tess::r;
    if (connect_state == never_started) {
        // R starts once per process and must have a host to talk to.
        if (!h || h == disconnect_host) return nullptr;
        connect_state = start_failed;
        set_current_host(h);
        const bool started = start_embedded_r();
        set_current_host(nullptr);
        if (!started) return nullptr;
        connect_state = running;
    }
    if (connect_state != running) return nullptr;
    return switch_host(h);
}
