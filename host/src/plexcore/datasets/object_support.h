// What the dataset objects share: one boundary per method that turns
// exceptions into HRESULTs with a description, and out-argument helpers that
// follow the host's conventions (a failing getter writes nothing).
#pragma once

#include "host_error.h"

#include "winc/atl.h"

#include <exception>
#include <new>
#include <string>

namespace host {

template <class Body> HRESULT guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const CAtlException& e) {
        return HRESULT(e);
    } catch (const std::exception& e) {
        return report_failure(E_FAIL, e.what());
    } catch (...) {
        return report_failure(E_FAIL, "unexpected failure in the host");
    }
}

// E_INVALIDARG for an index outside a collection, with the index and the
// count: "field index 9 is not one of the 8 fields".
inline HRESULT index_outside(const char* what, LONG index, std::size_t count)
{
    return report_failure(E_INVALIDARG, std::string(what) + " index " + std::to_string(index) + " is not one of the " +
                                            std::to_string(count) + " " + what + "s");
}

inline HRESULT put_bool(bool value, VARIANT_BOOL* out)
{
    if (out == nullptr) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

inline HRESULT put_long(LONG value, LONG* out)
{
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
}

// S_OK and a new reference when there is an object, S_FALSE and null when
// there is none.
template <class I> HRESULT hand_out(const CComPtr<I>& object, I** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!object) return S_FALSE;
    object.CopyTo(out);
    return S_OK;
}

} // namespace host
