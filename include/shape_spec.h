// The geometry of a new feature class: a host geometry-type name, optionally
// followed by ":Z" and ":M", with its spatial reference.
#pragma once

#include "sr_spec.h"

#include <string>

namespace tess {

struct shape_spec {
    // UTF-8; empty for a table without geometry.
    std::string geometry_spec;
    // Ignored for a table.
    sr_spec sr;
};

} // namespace tess
