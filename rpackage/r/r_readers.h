// Readers of R argument values. Each returns false and leaves its output
// unchanged when the value is a null pointer or of another type; none of them
// raises an R error or coerces between vector types unless it says so. A text
// that cannot be read (NA where the reader wants a text, a string marked
// "bytes", bytes not valid in their encoding) throws text_input_error
// (text_input.h), which names the element of a vector.
#pragma once

#include "r/r_api.h"
#include "sr_spec.h"
#include "wide_string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess::r {

// A CHARSXP (its bytes as they are, which must be UTF-8) or the first element
// of a non-empty character vector (in UTF-8).
bool read_utf8_string(SEXP x, std::string& out);
// As read_utf8_string, in UTF-16.
bool read_wide_string(SEXP x, wide_string& out);
// The first element of a non-empty integer vector (NA stays NA_INTEGER), or of
// a non-empty double vector when it is integral and within the int range.
bool read_int(SEXP x, int& out);
// The first element of a non-empty double vector, or what read_int accepts.
bool read_double(SEXP x, double& out);
// A logical vector of at least one element: its first element is not FALSE
// (NA counts as TRUE).
bool read_bool(SEXP x, bool& out);
// read_wide_string of an argument: a text that cannot be read names it.
bool read_wide_argument(SEXP x, const char* name, wide_string& out);

// Every element of a character vector, in UTF-8 (the native encoding of this
// platform).
bool read_strings(SEXP x, std::vector<std::string>& out);
// Every element of a character vector as UTF-16; NA is left empty with
// skip_na, else it is a text that cannot be read. out gets the vector's
// length.
bool read_wide_strings(SEXP x, std::vector<wide_string>& out, bool skip_na);
// The whole raw, integer or double vector, copied.
bool read_raw_vector(SEXP x, std::vector<uint8_t>& out);
bool read_int_vector(SEXP x, std::vector<int>& out);
bool read_real_vector(SEXP x, std::vector<double>& out);
// False only for a null pointer; otherwise parse_sr_argument (sr_argument.h).
bool read_sr_spec(SEXP x, sr_spec& out);

// 0 for R NULL (and a null pointer), else Rf_xlength.
R_xlen_t safe_length(SEXP x);

} // namespace tess::r
