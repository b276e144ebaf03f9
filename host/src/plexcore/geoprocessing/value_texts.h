// The text forms of geoprocessing values (host/README.md): numbers with '.'
// in their shortest round-trip form, true/false, blank-separated extents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

std::u16string double_text(double value);
// The whole text must be a number; blanks around it are allowed.
std::optional<double> read_double(std::u16string_view text);
std::optional<int> read_long(std::u16string_view text);
std::optional<bool> read_boolean(std::u16string_view text);
std::u16string_view trim_blanks(std::u16string_view text);

} // namespace host
