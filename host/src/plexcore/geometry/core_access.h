// The way from a host geometry to the core that holds its coordinates, for
// Plexcore's own classes (row buffers store the OGR geometry of every shape
// they are given). A cross cast through the geometry classes' many bases cost
// more than all the rest of storing a point, so the geometries answer this
// interface of Plexcore's instead; it is no Stelmar role and no caller
// outside Plexcore asks for it.
#pragma once

#include "stelmar/geometry.h"

#include "winc/unknown.h"

namespace host {

class geometry_core;

struct core_access : IUnknown {
    WINC_IID("16110F2A-0707-48A2-A169-6C2548909B5A");
    virtual geometry_core& core() noexcept = 0;
};

// The core of one of Plexcore's geometries; null for a null pointer and for
// geometries Plexcore did not make.
geometry_core* core_of(stelmar::geometry* shape);

} // namespace host
