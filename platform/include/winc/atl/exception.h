// The wrappers' exception: an HRESULT, deliberately not a std::exception, so
// that code catching std::exception does not swallow COM failures.
#pragma once

#include "winc/errors.h"

class CAtlException {
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }
