// The text forms of geoprocessing values (host/README.md): reals with '.'
// in their shortest round-trip form, integers in decimal digits, true/false,
// blank-separated extents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

std::u16string double_text(double value);
// Plain decimal digits, never an exponent: what read_long reads back.
std::u16string integer_text(std::int64_t value);
// The whole text must be a number; blanks around it are allowed.
std::optional<double> read_double(std::u16string_view text);
std::optional<int> read_long(std::u16string_view text);
std::optional<bool> read_boolean(std::u16string_view text);
std::u16string_view trim_blanks(std::u16string_view text);

} // namespace host
