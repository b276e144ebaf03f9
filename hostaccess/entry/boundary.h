// The one boundary between the library's operations and their callers (C code
// of R, or the host's message loop), which no exception may cross. An
// operation's body runs inside it; anything thrown becomes the operation's
// failure result, with a text in the calling thread's error object.
#pragma once

#include <utility>

namespace tess {

// Writes the text for the exception being handled into the calling thread's
// error object: "out of memory", the exception's own text, or the HRESULT as
// "error 0x%08X". Must be called from inside a catch block. When even that
// text cannot be made, nothing is written.
void report_current_exception() noexcept;

template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        report_current_exception();
    }
    return failure;
}

template <class Body>
void guarded_void(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        report_current_exception();
    }
}

// For the operations that leave no text, whatever happens.
template <class Result, class Body>
Result guarded_quietly(Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
    }
    return failure;
}

} // namespace tess
