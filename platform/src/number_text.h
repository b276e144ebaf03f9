// Numbers as text for VariantChangeType: the '.'-separated forms of the
// user-locale formatter, independent of the process locale (R changes it).
#pragma once

#include "scaled_number.h"
#include "winc/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace winc::detail {

struct parsed_number {
    double real = 0;      // nearest double
    bool exact = false;   // `scaled` holds the value exactly
    scaled_number scaled;
};

// Blanks around, a sign, digits with ',' between digits of the integer part,
// an optional '.' fraction and an optional exponent. DISP_E_TYPEMISMATCH for any
// other text, DISP_E_OVERFLOW beyond the range of double.
HRESULT parse_number(std::u16string_view text, parsed_number& out);

// Up to `digits` significant digits, no trailing zeros, "E+nn"/"E-nn" when the
// exponent is below -5 or at least `digits` (15 for doubles, 7 for floats).
std::string format_real(double value, int digits);

std::string format_integer(int64_t value);
std::string format_unsigned(uint64_t value);

// ASCII letters compare without case; every other unit must match exactly.
bool equals_ascii_nocase(std::u16string_view text, std::string_view word);

// Strips the blanks the parser accepts around a text.
std::u16string_view trim_blanks(std::u16string_view text);

} // namespace winc::detail
