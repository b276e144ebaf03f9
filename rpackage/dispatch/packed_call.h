// A .Call packed for the host thread: up to four SEXP arguments and the
// implementation that takes them. It lives on the stack of the routine that
// made it until guarded_call returns.
#pragma once

#include "r/r_api.h"

#include <concepts>
#include <cstdint>

namespace tess::r {

// Stands for an implementation of `count` SEXP arguments; invoke casts it
// back to its real type. void (*)() is the one type a function pointer may be
// parked in without the compiler objecting to the cast.
using routine_implementation = void (*)();

struct packed_call {
    int32_t count = 0;
    routine_implementation implementation = nullptr;
    SEXP args[4] = {nullptr, nullptr, nullptr, nullptr};

    template <std::same_as<SEXP>... A>
        requires(sizeof...(A) <= 4)
    static packed_call of(SEXP (*f)(A...), A... a) noexcept
    {
        packed_call p;
        p.count = static_cast<int32_t>(sizeof...(A));
        p.implementation = reinterpret_cast<routine_implementation>(f);
        [[maybe_unused]] int i = 0;
        ((p.args[i++] = a), ...);
        return p;
    }

    // Calls the implementation with the first count arguments in order; a
    // count outside 0 to 4 (or no implementation) gives R NULL and calls
    // nothing.
    SEXP invoke() const;
};

// The count, padded to a word, then five words: the same shape in 32 bits.
static_assert(sizeof(packed_call) == 6 * sizeof(void*));

// The body of every guarded routine (call_dispatcher.cpp). No bound host
// thread: throws r_error "Could not bind to a valid Tessellon installation".
// On the host thread the implementation runs at once. Elsewhere the call goes
// to the host thread while this thread waits (without dispatching window
// messages) for the result, and then the pending error text becomes
// .tess_err. p must stay valid until this returns.
SEXP guarded_call(packed_call* p);

} // namespace tess::r
