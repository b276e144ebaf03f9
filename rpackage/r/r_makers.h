// Makers of R vectors. Each returns its new value unprotected: the caller
// protects it (protect_counter) before allocating again. Character elements
// are marked UTF-8.
#pragma once

#include "r/r_api.h"
#include "wide_string.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tess::r {

// An empty text gives NA.
SEXP make_strings(const std::string* texts, size_t n);
SEXP make_strings(const std::vector<std::string>& texts);
// An empty text gives NA; a non-empty one that does not convert gives "".
SEXP make_strings_from_wide(const wide_string* texts, size_t n);
SEXP make_strings_from_wide(const std::vector<wide_string>& texts);
// Null-terminated UTF-8 texts; a null or empty one gives NA.
SEXP make_strings_from_cstrs(const char* const* texts, size_t n);
SEXP make_string_from_cstr(const char* text);
// Null-terminated UTF-16 texts; a null or empty one gives NA.
SEXP make_strings_from_wcstrs(const char16_t* const* texts, size_t n);
// character(1), NA when empty.
SEXP make_string_scalar(const std::string& text);

SEXP make_reals(const double* values, size_t n);
SEXP make_real(double value);
SEXP make_ints(const int* values, size_t n);
SEXP make_int(int value);
// An R list of the elements in order.
SEXP make_list(const std::vector<SEXP>& elements);

} // namespace tess::r
