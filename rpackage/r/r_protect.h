// The only holders that protect or preserve R values. A function that builds
// an R value protects through a protect_counter, so its protections end when
// it returns or an exception passes; a value kept across calls lives in a
// preserved_sexp.
#pragma once

#include "r/r_api.h"

namespace tess::r {

class protect_counter {
public:
    protect_counter() = default;
    protect_counter(const protect_counter&) = delete;
    protect_counter& operator=(const protect_counter&) = delete;
    ~protect_counter() { release(); }

    // R NULL is neither protected nor counted. Returns value.
    SEXP protect(SEXP value);
    // Unprotects everything counted so far.
    void release() noexcept;
    int count() const { return count_; }

private:
    int count_ = 0;
};

class preserved_sexp {
public:
    preserved_sexp() = default;
    explicit preserved_sexp(SEXP value) { assign(value); }
    preserved_sexp(const preserved_sexp&) = delete;
    preserved_sexp& operator=(const preserved_sexp&) = delete;
    preserved_sexp(preserved_sexp&& other) noexcept : value_(other.value_) { other.value_ = R_NilValue; }
    preserved_sexp& operator=(preserved_sexp&& other) noexcept;
    ~preserved_sexp() { release(); }

    // Holds x (R NULL holds nothing); the old value is let go first.
    void assign(SEXP x);
    // Lets go of the held value and returns it; the holder is empty afterwards.
    SEXP release() noexcept;
    SEXP get() const { return value_; }

private:
    SEXP value_ = R_NilValue;
};

} // namespace tess::r
