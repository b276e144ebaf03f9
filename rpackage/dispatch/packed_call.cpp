/*
 * Calls a packed .Call implementation by casting the parked pointer back to the function type for
 * its argument count.
 */
#include "dispatch/packed_call.h"

namespace tess::r {

SEXP packed_call::invoke() const
{
    if (!implementation)
        return R_NilValue;
    // count came from sizeof...(A) in of, so each case casts back to the type f had; count 2, for
    // example, calls implementation(args[0], args[1]).
    switch (count) {
    case 0:
        return reinterpret_cast<SEXP (*)()>(implementation)();
    case 1:
        return reinterpret_cast<SEXP (*)(SEXP)>(implementation)(args[0]);
    case 2:
        return reinterpret_cast<SEXP (*)(SEXP, SEXP)>(implementation)(args[0], args[1]);
    case 3:
        return reinterpret_cast<SEXP (*)(SEXP, SEXP, SEXP)>(implementation)(args[0], args[1], args[2]);
    case 4:
        return reinterpret_cast<SEXP (*)(SEXP, SEXP, SEXP, SEXP)>(implementation)(args[0], args[1], args[2],
                                                                                 args[3]);
    default:
        return R_NilValue;
    }
}

} // namespace tess::r
