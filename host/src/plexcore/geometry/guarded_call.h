// Host methods never let an exception out: an allocation failure becomes
// E_OUTOFMEMORY and anything else E_FAIL, both with a text for the caller.
#pragma once

#include "host_error.h"

#include <exception>
#include <new>

namespace host {

template <class Body>
HRESULT guarded_call(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return report_failure(E_OUTOFMEMORY, u"out of memory");
    } catch (const std::exception& e) {
        return report_failure(E_FAIL, e.what());
    } catch (...) {
        return report_failure(E_FAIL, u"unexpected failure in a geometry operation");
    }
}

} // namespace host
