// The Nuvex host application: R's library finds the host itself, and the
// console host is the host object.
#include "host_connection.h"

namespace tessellon {

const char* package_library_file() { return "nimbrel_nuvex.so"; }

bool load_host_library() { return true; }

tess::tool_runner_function connect_host(tess::rconnect_function connect, console_host& host)
{
    if (!connect(&host)) return nullptr;
    return host.tool_runner;
}

} // namespace tessellon
