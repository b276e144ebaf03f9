// A growable R list, built element by element when the final length is not
// known in advance (environment settings, description lists).
#pragma once

#include "r/r_api.h"
#include "r/r_protect.h"
#include "wide_string.h"

#include "winc/variant.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tess::r {

class r_list_builder {
public:
    explicit r_list_builder(size_t capacity);
    r_list_builder(const r_list_builder&) = delete;
    r_list_builder& operator=(const r_list_builder&) = delete;

    // Stores value (which need not be protected) and returns it. Either every
    // element gets a name or none does. A full list grows by a quarter plus one.
    SEXP append(SEXP value, const char* name = nullptr);
    SEXP append(SEXP value, const std::string& name) { return append(value, name.c_str()); }
    // append(variant_to_r(value), wide_to_utf8(name)); value is not cleared.
    SEXP append_variant(const VARIANT& value, const wide_string& name);
    // A new list of max(n, 1) elements takes the elements appended so far.
    void grow(size_t n);
    // The list cut to the appended elements, but never below one element, with
    // the names (an empty name gives NA). It stays preserved by the builder:
    // protect it before the builder goes.
    SEXP finish();

    size_t size() const { return count_; }
    size_t capacity() const { return capacity_; }

private:
    size_t capacity_;
    size_t count_ = 0;
    preserved_sexp values_;
    std::vector<std::string> names_;
};

} // namespace tess::r
