/*
 * Removes names that repeat an earlier name up to case, using lower-cased copies as set keys.
 */
#include "routines/select/field_names.h"

#include <cwctype>
#include <unordered_set>

namespace tess::r {

wide_string lower_copy(const wide_string& text)
{
    wide_string lower(text);
    for (wide_char& c : lower) c = static_cast<wide_char>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

std::vector<wide_string> without_case_duplicates(const std::vector<wide_string>& names)
{
    std::vector<wide_string> kept;
    std::unordered_set<wide_string> seen;
    for (const wide_string& name : names)
        if (seen.insert(lower_copy(name)).second) kept.push_back(name);
    return kept;
}

} // namespace tess::r
