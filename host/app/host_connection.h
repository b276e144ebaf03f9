// What differs between the editions' host applications: the package library
// loaded, what binds the process to the host before R starts, and the layout
// of the host object handed to R.
#pragma once

#include "console_host.h"

#include "host_object_layout.h"

namespace tessellon {

// The package library's file in <package>/libs.
const char* package_library_file();

// False, with a message, when the host's own library does not load.
bool load_host_library();

// Connects `host` through the package library's Rconnect: the tool runner
// handed over, null when R did not start.
tess::tool_runner_function connect_host(tess::rconnect_function connect, console_host& host);

} // namespace tessellon
