// The geometry specification of a new feature class: a geometry type name,
// optionally followed by ":Z" and ":M".
#pragma once

#include "wide_string.h"

#include <string>
#include <string_view>

namespace tess {

// The geometry type code the type part (the text before the first colon)
// selects: the first name of geometry_type_names that it equals or is a
// prefix of, case-sensitively ("Poly" selects Polyline, an empty type part
// Null); -1 when it selects none.
int lookup_geometry_type(std::string_view type_part) noexcept;

// Clears both flags, then reads them from the suffixes: ":Z" right after the
// first colon gives Z, and then an 'M' right after the next colon gives M;
// otherwise ":M" right after the first colon gives M alone. Nothing else is
// looked at. Returns the type part's code, and 0 for a null spec, for "Null"
// and for a type part that selects nothing. A caller that needs a geometry
// treats 0 as invalid.
int parse_geometry_spec(const char* spec, bool* has_z, bool* has_m) noexcept;

// Whether a new feature class may be created from the specification: empty
// (a table without geometry) or a type part that selects a code from 1 to 22.
bool geometry_spec_accepted(const std::string& spec) noexcept;

// "invalid geometry type :" followed directly by the whole specification,
// suffixes included, widened with the thread's ANSI code page.
wide_string geometry_spec_error_text(std::string_view spec);

} // namespace tess
