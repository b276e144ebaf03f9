/*
 * Turns numbers into UTF-16 text and reads them back, using std::to_chars and std::from_chars,
 * whose output and input do not depend on the locale. The readers trim blanks and tabs, and accept
 * only ASCII input that is wholly a number.
 */
#include "geoprocessing/value_texts.h"

#include "winc/text.h"

#include <charconv>
#include <cstdint>

namespace host {

std::u16string double_text(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

std::u16string integer_text(std::int64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

std::u16string_view trim_blanks(std::u16string_view text)
{
    const auto first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos) return {};
    // For example, " 12\t" gives first 1 and last 2, so substr(1, 2) yields "12".
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

namespace {

// Number texts are ASCII; anything else cannot be one.
std::optional<std::string> ascii_of(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : trim_blanks(text)) {
        // Any character above 0x7F, such as a full-width digit, means the text is not a number.
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(char(c));
    }
    return ascii;
}

template <class Number> std::optional<Number> read_number(std::u16string_view text)
{
    const auto ascii = ascii_of(text);
    if (!ascii || ascii->empty()) return std::nullopt;
    const char* first = ascii->data();
    const char* last = first + ascii->size();
    // std::from_chars does not accept a leading '+', so one is skipped: "+42" reads as 42.
    if (*first == '+') ++first;
    Number value{};
    const auto [end, error] = std::from_chars(first, last, value);
    // Trailing characters fail the read, so "12abc" gives nothing. Out-of-range values fail too:
    // "3000000000" is too large for 32 bits and gives nothing.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> read_double(std::u16string_view text) { return read_number<double>(text); }

std::optional<int> read_long(std::u16string_view text) { return read_number<std::int32_t>(text); }

std::optional<bool> read_boolean(std::u16string_view text)
{
    const std::u16string_view word = trim_blanks(text);
    // Only these exact lowercase words are read, so "True" and "1" give nothing.
    if (word == u"true") return true;
    if (word == u"false") return false;
    return std::nullopt;
}

} // namespace host
