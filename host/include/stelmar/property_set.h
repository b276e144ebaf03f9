// Named values: the settings passed to workspace factories and writers, and
// what a dataset reports about itself (its properties, its metadata).
#pragma once

#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

// Created empty (class property_set). Names compare without regard to ASCII
// letter case and keep the order in which they were first set.
struct property_set : IUnknown {
    WINC_IID("D26854D5-C513-46F6-B635-912B87B06BCA");
    // Sets or replaces the value (a copy); S_OK. E_INVALIDARG for a null or
    // empty name, E_OUTOFMEMORY when the copy cannot be made.
    virtual HRESULT set_property(BSTR name, VARIANT value) = 0;
    // S_OK + a copy of the value; S_FALSE + VT_EMPTY when the name is not set.
    virtual HRESULT get_property(BSTR name, VARIANT* value) = 0;
    // S_OK, also when the name was not set.
    virtual HRESULT remove_property(BSTR name) = 0;
    virtual HRESULT get_count(LONG* count) = 0;
    // S_OK + names as VT_ARRAY|VT_BSTR and values as VT_ARRAY|VT_VARIANT, one
    // element per property in order (zero-length arrays for an empty set).
    // Both out-arguments are overwritten without being cleared first.
    virtual HRESULT get_all_properties(VARIANT* names, VARIANT* values) = 0;
};

} // namespace stelmar
