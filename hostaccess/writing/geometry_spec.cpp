/*
 * Reads the geometry specification of a new feature class, a type name with optional ":Z" and ":M"
 * suffixes, into a type code and flags. It also checks whether a specification is acceptable and
 * builds the error text for one that is not. lookup_geometry_type matches the type part against
 * geometry_type_names, and parse_geometry_spec uses it after reading the suffixes.
 */
#include "writing/geometry_spec.h"

#include "datasets/geometry_type_names.h"

#include "winc/text.h"

#include <cstring>
#include <limits>
#include <string>

namespace tess {

int lookup_geometry_type(std::string_view type_part) noexcept
{
    for (int code = 0; code < geometry_type_count; ++code) {
        // Compares at most the type part's length and stops, unequal, where
        // the name ends first: so a prefix of a name selects it.
        const char* name = geometry_type_names[static_cast<size_t>(code)];
        // The length check stops a type part longer than the name from matching; an empty type
        // part compares no characters and so matches code 0.
        if (std::strncmp(type_part.data(), name, type_part.size()) == 0 &&
            std::strlen(name) >= type_part.size())
            return code;
    }
    return -1;
}

int parse_geometry_spec(const char* spec, bool* has_z, bool* has_m) noexcept
{
    if (has_z) *has_z = false;
    if (has_m) *has_m = false;
    // Flags are cleared first, so a null spec still leaves them false.
    if (!spec) return 0;

    const std::string_view text(spec);
    const size_t colon = text.find(':');
    // A colon must have a character after it: "Point:" sets no flag.
    if (colon != std::string_view::npos && colon + 1 < text.size()) {
        const char first = text[colon + 1];
        if (first == 'Z') {
            if (has_z) *has_z = true;
            // For "Polygon:Z:M", first is 'Z' and next is 9, and text[10] is 'M', so both are set;
            // "Polygon:M:Z" gives M alone.
            const size_t next = text.find(':', colon + 2);
            if (next != std::string_view::npos && next + 1 < text.size() && text[next + 1] == 'M' && has_m)
                *has_m = true;
        } else if (first == 'M') {
            if (has_m) *has_m = true;
        }
    }
    // With no colon, substr(0, npos) is the whole text.
    const int code = lookup_geometry_type(text.substr(0, colon));
    return code < 0 ? 0 : code;
}

bool geometry_spec_accepted(const std::string& spec) noexcept
{
    // The grammar reads the text up to its terminator, as the R side hands it.
    return spec.empty() || parse_geometry_spec(spec.c_str(), nullptr, nullptr) != 0;
}

wide_string geometry_spec_error_text(std::string_view spec)
{
    wide_string text = u"invalid geometry type :";
    // An empty or too long specification gives just the prefix.
    if (spec.empty() || spec.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return text;
    const int bytes = static_cast<int>(spec.size());
    // The first call only measures; the second writes into the space reserved after the prefix.
    const int chars = MultiByteToWideChar(CP_ACP, 0, spec.data(), bytes, nullptr, 0);
    if (chars <= 0) return text;
    const size_t prefix = text.size();
    text.resize(prefix + static_cast<size_t>(chars));
    const int written = MultiByteToWideChar(CP_ACP, 0, spec.data(), bytes, text.data() + prefix, chars);
    // A failed second conversion trims back to the bare prefix.
    text.resize(prefix + static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

} // namespace tess
