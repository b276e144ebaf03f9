// What the dataset objects share: one boundary per method that turns
// exceptions into HRESULTs with a description, and out-argument helpers that
// follow the host's conventions (a failing getter writes nothing).
#pragma once

#include "host_error.h"

#include "winc/atl.h"

#include <exception>
#include <new>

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
