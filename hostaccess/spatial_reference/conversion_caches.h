// The two process-wide caches of text conversions, keyed by the exact bytes
// of the text. They only grow: every successful conversion is remembered in
// both directions, so a text converted one way comes back exactly the other.
#pragma once

#include <string>
#include <unordered_map>

namespace tess {

using conversion_cache = std::unordered_map<std::string, std::string>;

conversion_cache& wkt_to_proj4_cache();
conversion_cache& proj4_to_wkt_cache();

// PROJ.4 -> WKT first, then WKT -> PROJ.4, each replacing an earlier value.
void remember_conversion(const std::string& proj4, const std::string& wkt);

} // namespace tess
