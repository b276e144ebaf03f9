#include "in_process/host_switch.h"

#include "dispatch/host_object.h"

namespace tess::r {

void* switch_host(void* h)
{
    void* previous = current_host();
    if (previous) release_host(previous);
    if (h == disconnect_host) {
        set_current_host(nullptr);
        return disconnect_host;
    }
    set_current_host(h);
    // The host already connected keeps its runner too.
    if (h) adopt_host(h);
    return previous ? previous : disconnect_host;
}

} // namespace tess::r
