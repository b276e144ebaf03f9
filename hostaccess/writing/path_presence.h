// Whether something is at a path, for the container steps: a missing path is
// an ordinary answer, any other file-system error (no access, say) is a
// failure that the error channel explains.
#pragma once

#include "wide_string.h"

#include <string>

namespace tess {

enum class presence { present, missing, inaccessible };

struct path_state {
    presence state = presence::missing;
    // The system's message for an inaccessible path.
    std::string reason;
};

// The path itself is looked at, not what a link points to: a link, even a
// dangling one, is present. Missing: the path or one of its folders does not
// exist (or a folder of it is a file).
path_state look_at_path(const wide_string& path);

// "cannot access: <path>: <reason>" into the error channel.
void report_inaccessible(const wide_string& path, const std::string& reason);

} // namespace tess
