// The gp_array side shared by the parameter array and the settings array.
#pragma once

#include "stelmar/gp_parameters.h"

#include "winc/atl.h"

#include <cstddef>
#include <vector>

namespace host {

class element_list {
public:
    HRESULT count(LONG* count) const
    {
        if (count == nullptr) return E_POINTER;
        *count = LONG(elements_.size());
        return S_OK;
    }

    // For an out-of-range index the result is E_INVALIDARG, with *element already set to null.
    // Otherwise CopyTo adds a reference that the caller must release.
    HRESULT element(LONG index, IUnknown** element) const
    {
        if (element == nullptr) return E_POINTER;
        *element = nullptr;
        if (index < 0 || std::size_t(index) >= elements_.size()) return E_INVALIDARG;
        elements_[std::size_t(index)].CopyTo(element);
        return S_OK;
    }

    // Elements keep the order in which they were appended, and that is the order in which element
    // indexes them. Each CComPtr holds a reference for the life of the list.
    void append(IUnknown* element) { elements_.emplace_back(element); }

private:
    std::vector<CComPtr<IUnknown>> elements_;
};

} // namespace host
