// The field list of a selection as the caller wrote it, cleaned of names
// that differ only in case.
#pragma once

#include "wide_string.h"

#include <vector>

namespace tess::r {

// The copy lower-cased unit by unit with towlower, in the process's locale.
wide_string lower_copy(const wide_string& text);

// The names without those whose lower-cased form came earlier: the first
// occurrence stays, as written, and the order is kept.
std::vector<wide_string> without_case_duplicates(const std::vector<wide_string>& names);

} // namespace tess::r
