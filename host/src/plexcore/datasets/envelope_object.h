// Envelopes made by Plexcore: dataset extents, and the creatable class.
#pragma once

#include "stelmar/envelope.h"
#include "stelmar/spatial_reference.h"

struct OGREnvelope;

namespace host {

// A new envelope over `extent` (empty when null) carrying `reference`
// (may be null). S_OK, E_POINTER, E_OUTOFMEMORY.
HRESULT make_envelope(const OGREnvelope* extent, stelmar::spatial_reference* reference,
                      stelmar::envelope** out);

} // namespace host
