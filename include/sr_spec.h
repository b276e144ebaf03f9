// A spatial reference as the R side names it.
#pragma once

#include "wide_string.h"

#include <cstdint>

namespace tess {

struct sr_spec {
    // WKT (the host's dialect is accepted) or the name of a spatial reference;
    // empty when not given.
    wide_string text;
    // Used only when positive; a code the host knows wins over text.
    int32_t wkid = 0;
};

} // namespace tess
