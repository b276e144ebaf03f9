// A class identifier as a value (class uid): what table and feature-class
// creation check the kind of dataset against.
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

// A new uid holds GUID_NULL.
struct uid : IUnknown {
    WINC_IID("3E28D071-AFAD-4404-8AD4-2E1B5717B9B4");
    // VT_BSTR in registry form with braces, "{xxxxxxxx-xxxx-xxxx-xxxx-
    // xxxxxxxxxxxx}" (hex digits of either case); S_OK. Any other VARIANT or
    // text: E_INVALIDARG, value unchanged.
    virtual HRESULT put_value(VARIANT value) = 0;
    // S_OK + VT_BSTR in registry form, upper case. `value` must be empty on
    // entry.
    virtual HRESULT get_value(VARIANT* value) = 0;
    virtual HRESULT get_guid(GUID* value) = 0;
};

} // namespace stelmar
