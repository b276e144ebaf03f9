// The registered entry of a guarded routine: packs its arguments for the
// dispatcher and returns what the implementation returned. R errors (the
// unbound guard, or what the call reports) are raised here, the outermost
// frame, after the packed call is gone.
#pragma once

#include "dispatch/error_reporting.h"
#include "dispatch/packed_call.h"
#include "r/r_error.h"

#include <cstddef>
#include <type_traits>

namespace tess::r {

template <auto Implementation, class Signature = decltype(Implementation)>
struct routine_thunk;

template <auto Implementation, class... Args>
struct routine_thunk<Implementation, SEXP (*)(Args...)> {
    static_assert(sizeof...(Args) <= 4);
    static_assert((std::is_same_v<Args, SEXP> && ...));

    static SEXP entry(Args... args)
    {
        return r_entry([&] {
            const unread_library_error_sweep sweep;
            packed_call call;
            call.count = static_cast<int32_t>(sizeof...(Args));
            call.implementation = reinterpret_cast<routine_implementation>(Implementation);
            if constexpr (sizeof...(Args) > 0) {
                const SEXP values[] = {args...};
                for (size_t i = 0; i < sizeof...(Args); ++i) call.args[i] = values[i];
            }
            return guarded_call(&call);
        });
    }
};

// The registered entry of a direct routine: the implementation itself, run
// inside r_entry so that what it throws becomes an R error in this frame.
template <auto Implementation, class Signature = decltype(Implementation)>
struct direct_entry;

template <auto Implementation, class... Args>
struct direct_entry<Implementation, SEXP (*)(Args...)> {
    static SEXP entry(Args... args)
    {
        return r_entry([&] {
            const unread_library_error_sweep sweep;
            return Implementation(args...);
        });
    }
};

} // namespace tess::r
