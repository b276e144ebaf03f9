// Building R values while C++ objects are alive. An R error (an allocation
// that fails, an attribute R refuses) is a longjmp: it must not pass frames
// that own C++ objects. r_safely runs a body under R's error catcher, so the
// jump ends right here, and turns the error into an r_error with R's
// message, which the routine's outermost frame raises again once every C++
// object of the call is gone. Interrupts are held off meanwhile: one that
// arrives waits for the outermost frame.
//
// The body itself must own nothing with a destructor and must not throw: it
// only calls the R API (PROTECT/UNPROTECT as it likes; R resets the protect
// stack when it jumps) on data that its caller owns.
#pragma once

#include "r/r_api.h"

#include <memory>
#include <type_traits>

namespace tess::r {

namespace detail {
// The body's value, or throws r_error with the message of the R error it
// raised.
SEXP run_r_safely(SEXP (*body)(void*), void* data);
} // namespace detail

template <class Body>
SEXP r_safely(Body&& body)
{
    using body_type = std::remove_reference_t<Body>;
    void* data = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
    return detail::run_r_safely([](void* d) -> SEXP { return (*static_cast<body_type*>(d))(); }, data);
}

} // namespace tess::r
