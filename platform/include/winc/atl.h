// ATL-style wrappers over the platform's COM and Automation types.
#pragma once

#include "winc/atl/exception.h"
#include "winc/atl/com_ptr.h"
#include "winc/atl/com_bstr.h"
#include "winc/atl/com_variant.h"
#include "winc/atl/com_safe_array.h"
#include "winc/atl/convert.h"
