// The host's geometry type codes and the names the R side reads and writes.
#pragma once

#include <array>
#include <string>

namespace tess {

// Indexed by the host's geometry type code. Codes 8, 10 and 12 have no word
// of their own; their names are their decimal numbers.
inline constexpr int geometry_type_count = 23;
extern const std::array<const char*, geometry_type_count> geometry_type_names;

// The table's name for a code inside it, else the decimal number, so that
// nothing reads past the table.
std::string geometry_type_name(int code);

} // namespace tess
