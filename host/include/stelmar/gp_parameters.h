// A script tool's parameters, as the host hands them to the tool, and the
// array type that also carries the environment's settings.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct gp_value;

// An ordered array of objects (parameters, environment settings).
struct gp_array : IUnknown {
    WINC_IID("8C383AA8-2CCB-416E-9A91-31B3610AEA27");
    virtual HRESULT get_count(LONG* count) = 0;
    // S_OK + the element; E_INVALIDARG for an index out of range.
    virtual HRESULT get_element(LONG index, IUnknown** element) = 0;
};

namespace gp_direction {
inline constexpr LONG input = 0;
inline constexpr LONG output = 1;
} // namespace gp_direction

struct gp_parameter : IUnknown {
    WINC_IID("6A801675-F5ED-4F7F-82A6-8182EA41A579");
    virtual HRESULT get_name(BSTR* name) = 0;
    // gp_direction::input, any other value: an output.
    virtual HRESULT get_direction(LONG* direction) = 0;
    // S_OK + the parameter's value object, written in place by the tool.
    virtual HRESULT get_value(gp_value** value) = 0;
};

// The stand-in host's own way to build a parameter array (class
// gp_parameter_array, which answers gp_array and this): the host
// application and tests fill it before a tool runs.
struct gp_parameter_building : IUnknown {
    WINC_IID("3B10B0D0-3B31-4A67-9D41-8D06E672BE4E");
    // Appends a parameter whose value of `type_name` is set from `text`
    // (empty when the text is null or empty). `member_type` names the
    // members' type of a "GPMultiValue" and is ignored for other types.
    // E_INVALIDARG with a description for an empty name or type name, or a
    // text the type does not read; nothing is appended then.
    virtual HRESULT append(BSTR name, LONG direction, BSTR type_name, BSTR member_type, BSTR text) = 0;
    // Appends any object as it is (E_INVALIDARG for null): how tests put
    // something that is not a parameter into the array.
    virtual HRESULT append_element(IUnknown* element) = 0;
};

} // namespace stelmar
