/*
 * protect_counter pairs each PROTECT it makes with one UNPROTECT of the whole count;
 * preserved_sexp keeps one value in R's preserved set through R_PreserveObject and
 * R_ReleaseObject, and a move hands it over, leaving the source holding R NULL.
 */
#include "r/r_protect.h"

namespace tess::r {

SEXP protect_counter::protect(SEXP value)
{
    if (value == R_NilValue) return value;
    PROTECT(value);
    ++count_;
    return value;
}

void protect_counter::release() noexcept
{
    if (count_ > 0) UNPROTECT(count_);
    count_ = 0;
}

preserved_sexp& preserved_sexp::operator=(preserved_sexp&& other) noexcept
{
    if (this != &other) {
        release();
        value_ = other.value_;
        other.value_ = R_NilValue;
    }
    return *this;
}

void preserved_sexp::assign(SEXP x)
{
    // Reassigning the held value keeps it preserved.
    if (x == value_) return;
    release();
    if (x && x != R_NilValue) {
        R_PreserveObject(x);
        value_ = x;
    }
}

SEXP preserved_sexp::release() noexcept
{
    SEXP old = value_;
    if (old && old != R_NilValue) R_ReleaseObject(old);
    value_ = R_NilValue;
    return old;
}

} // namespace tess::r
