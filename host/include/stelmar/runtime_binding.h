// The Dorrin host's runtime binding (class runtime_binding): created for
// each binding attempt, it binds the process to an installed host product
// and loads that product's host library (Mirelm.so) into it.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

namespace host_product {
inline constexpr LONG dorrin = 2;
} // namespace host_product

struct runtime_binding : IUnknown {
    WINC_IID("909C3C5F-B13F-41D5-964B-E4091BC800F4");
    // S_OK once the product is bound (its host library then loaded); a null
    // version asks for no particular one. `bound` tells whether the process
    // was bound by this call or already before.
    virtual HRESULT bind(LONG product, BSTR version, VARIANT_BOOL* bound) = 0;
};

} // namespace stelmar
