// Conversions between WKT, PROJ.4 text and well-known IDs, as the R side asks
// for them. Failure is always an empty text; no error text is left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

// UTF-8 in and out.
std::string proj4_from_wkt(const std::string& wkt);
std::string proj4_from_wkid(int32_t wkid);
// A PROJ.4 text, anything the projection engine reads, or an EPSG code
// ("epsg:4326", "EPSG:4326", "4326").
std::string wkt_from_proj4(const std::string& proj4);

// Drops trailing blanks (0x20 only) from a converter's result.
void trim_trailing_blanks(std::string& text);

// The engine's text in its buffer, read no further than the buffer's end; an
// unterminated text counts as none.
std::string bounded_text(const char* text, const char* buffer, size_t buffer_size);

} // namespace tess
