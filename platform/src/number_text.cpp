/*
 * Turns UTF-16 text into numbers and numbers into ASCII text. parse_number checks the text's
 * grammar by hand and rebuilds it as a plain "digits e exponent" string. std::from_chars turns
 * that string into the nearest double, and the same digits are separately tried as an exact 96-bit
 * scaled value through to_scaled and multiply_add. The formatters wrap std::to_chars, and the
 * ASCII case folding here matches the loader's. None of it depends on the process locale.
 */
#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace winc::detail {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Keeps the exponent arithmetic in int range; anything this large is out of
// range for double anyway.
constexpr int exponent_clamp = 100000;

// The exact form when the digits fit 96 bits and the scale fits DECIMAL's.
bool to_scaled(bool negative, std::string_view digits, int64_t exponent10, scaled_number& out)
{
    // Leading zeros are dropped so that the 29-digit limit counts only significant digits; all
    // zeros leave nothing, which is zero with scale 0.
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
    scaled_number n;
    n.negative = negative;
    if (digits.empty()) { // zero in any notation
        out = n;
        return true;
    }
    // These bounds keep both loops short; multiply_add still reports a value beyond 96 bits. For
    // example, "1.25" arrives as "125" with exponent10 -2 and becomes 125 at scale 2, while "12e3"
    // becomes 12000 at scale 0.
    if (digits.size() > 29 || exponent10 > 29 || -exponent10 > max_decimal_scale) return false;
    for (char d : digits)
        if (!multiply_add(n, 10, uint32_t(d - '0'))) return false;
    for (int64_t k = 0; k < exponent10; ++k)
        if (!multiply_add(n, 10, 0)) return false;
    n.scale = exponent10 < 0 ? int(-exponent10) : 0;
    out = n;
    return true;
}

} // namespace

std::u16string_view trim_blanks(std::u16string_view text)
{
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

HRESULT parse_number(std::u16string_view text, parsed_number& out)
{
    text = trim_blanks(text);
    size_t i = 0, n = text.size();
    auto at = [&](size_t k) { return k < n ? text[k] : u'\0'; };

    bool negative = false;
    if (at(i) == u'+' || at(i) == u'-') negative = text[i++] == u'-';

    std::string digits; // integer and fraction digits, no separators
    int64_t fraction_digits = 0;
    for (; i < n; ++i) {
        if (is_digit(text[i])) digits.push_back(char(text[i]));
        else if (text[i] == u',' && !digits.empty() && is_digit(at(i - 1)) && is_digit(at(i + 1))) continue;
        else break;
    }
    // Fraction digits join the same digit string and are counted, so that the exponent can shift
    // them back. Both ".5" and "5." are accepted.
    if (at(i) == u'.') {
        for (++i; i < n && is_digit(text[i]); ++i) {
            digits.push_back(char(text[i]));
            ++fraction_digits;
        }
    }
    // A sign, a point or an exponent alone, such as "+", "." or "e5", has no digits.
    if (digits.empty()) return DISP_E_TYPEMISMATCH;

    int exponent = 0;
    if (at(i) == u'e' || at(i) == u'E') {
        ++i;
        bool exponent_negative = false;
        if (at(i) == u'+' || at(i) == u'-') exponent_negative = text[i++] == u'-';
        // "1e" and "1e+" are rejected.
        if (!is_digit(at(i))) return DISP_E_TYPEMISMATCH;
        for (; i < n && is_digit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - u'0'), exponent_clamp);
        if (exponent_negative) exponent = -exponent;
    }
    if (i != n) return DISP_E_TYPEMISMATCH;

    // "1.5e3" gives digits "15", one fraction digit and exponent10 2, so from_chars reads "15e2".
    int64_t exponent10 = exponent - fraction_digits;
    std::string plain = (negative ? "-" : "") + digits + "e" + std::to_string(exponent10);
    double real = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), real);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports underflow the same way; only a large magnitude overflows.
        size_t first = digits.find_first_not_of('0');
        // The magnitude is the count of significant digits plus exponent10: "1e400" gives 401,
        // which overflows, and "1e-400" gives -399, which becomes a zero of the number's sign.
        int64_t magnitude = first == std::string::npos ? INT64_MIN : int64_t(digits.size() - first) + exponent10;
        if (magnitude > 0) return DISP_E_OVERFLOW;
        real = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != plain.data() + plain.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    out.real = real;
    // A value with no exact scaled form still parses; only the double is then usable.
    out.exact = to_scaled(negative, digits, exponent10, out.scaled);
    return S_OK;
}

std::string format_real(double value, int digits)
{
    // -0 prints as "0", not "-0".
    if (value == 0) return "0"; // also for -0
    char buffer[64];
    // The general format with this precision gives forms such as "1e+20" and "1.5", which the loop
    // below turns to "1E+20". On failure the text is empty.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (ec != std::errc()) return {};
    std::string text(buffer, end);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A'); // "E+20"; also "INF", "NAN"
    return text;
}

std::string format_integer(int64_t value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // 24 bytes hold INT64_MIN's 19 digits and its sign. On failure the text is empty.
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string format_unsigned(uint64_t value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

bool equals_ascii_nocase(std::u16string_view text, std::string_view word)
{
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i];
        // The byte is widened as unsigned, so bytes of 0x80 and above become units U+0080 to
        // U+00FF and must match exactly.
        char16_t b = char16_t(static_cast<unsigned char>(word[i]));
        if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace winc::detail
