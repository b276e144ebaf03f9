// The single static host_api object of the Nuvex edition.
#pragma once

#include "host_api.h"

namespace tess {

// Static storage, no constructor work, never freed.
host_api* nuvex_host_api_object();

} // namespace tess
