// Reading an EPSG code out of a text that names one: "epsg:4326",
// "EPSG:4326" or the bare digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tess {

// The part of `text` that holds the code: what follows the first "epsg:", else
// the first "EPSG:", else the whole text. No other spelling of the prefix.
std::string_view epsg_code_text(std::string_view text);

// The code text read as a C unsigned long of 32 bits would read it (leading
// white space, an optional sign that negates modulo 2^32, decimal digits up
// to the first other character), taken as a signed 32-bit number. Nothing
// when no digit starts it or the digits exceed 32 bits.
std::optional<int32_t> parse_code_32(std::string_view text);

// Both steps; a code may be 0 or negative.
std::optional<int32_t> epsg_code(std::string_view text);

} // namespace tess
