// R errors are raised only in the outermost frame of a registered routine,
// after every C++ object of the call has been destroyed: an R error is a
// longjmp, which must not skip destructors. Code below that frame throws
// r_error (or lets any other exception pass); r_entry turns it into the R
// error with the same text. The same frame raises the warnings the call held
// (held_warnings.h) and serves an interrupt that was held off.
#pragma once

#include "r/r_api.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace tess::r {

// Carries the UTF-8 text of an R error to the outermost frame.
class r_error : public std::runtime_error {
public:
    explicit r_error(const std::string& text) : std::runtime_error(text) {}
    explicit r_error(const char* text) : std::runtime_error(text ? text : "") {}
};

[[noreturn]] inline void raise_r_error(const std::string& text) { throw r_error(text); }

namespace detail {
// Keeps the text of the exception being handled in a per-thread buffer that
// outlives the catch block. Must be called from inside a catch block.
const char* stash_current_exception_text() noexcept;
// In the outermost frame, with nothing of the call left: raises the held
// warnings in order, serves an interrupt that waits, then raises the error
// of error_text when there is one; otherwise returns result. R may jump out
// of it at each step.
SEXP leave_routine(SEXP result, const char* error_text);
} // namespace detail

// The body of every registered routine's entry. Anything thrown by body
// becomes an R error whose message is the exception's text ("out of memory"
// for an allocation failure), raised after the try block has been left.
template <class Body>
SEXP r_entry(Body&& body)
{
    const char* text = nullptr;
    SEXP result = R_NilValue;
    try {
        result = std::forward<Body>(body)();
    } catch (...) {
        text = detail::stash_current_exception_text();
    }
    return detail::leave_routine(result, text);
}

} // namespace tess::r
