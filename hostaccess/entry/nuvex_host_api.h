// The single static host_api object, of either edition: the operations whose
// steps differ call the edition's files.
#pragma once

#include "host_api.h"

namespace tess {

// Static storage, no constructor work, never freed.
host_api* nuvex_host_api_object();

} // namespace tess
