#include "r_environ_file.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace tessellon {
namespace {

constexpr std::string_view space = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The '}' that closes a ${ whose inside starts at `from`, with the braces in
// between paired.
std::size_t closing_brace(std::string_view text, std::size_t from)
{
    int opened = 0, closed = 0;
    std::size_t close = std::string_view::npos;
    while (closed <= opened) {
        const std::size_t open = text.find('{', from);
        close = text.find('}', from);
        if (close == std::string_view::npos) return close;
        if (open == std::string_view::npos || close < open) {
            from = close + 1;
            ++closed;
        } else {
            from = open + 1;
            ++opened;
        }
    }
    return close;
}

// Quotes open and close sections anywhere in the value; a backslash escapes
// a backslash outside quotes and the quote inside them.
std::string unquoted(std::string_view value)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (!quote && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote && c == quote && value[i - 1] != '\\') {
            quote = 0;
        } else if (!quote && c == '\\') {
            if (next == '\\') out += c;
        } else if (!(quote && c == '\\' && next == quote)) {
            out += c;
        }
    }
    return out;
}

} // namespace

void r_environ_file::read(const std::string& file)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = trimmed(line);
        const std::size_t equals = text.find('=');
        if (text.empty() || text.front() == '#' || equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(text.substr(0, equals));
        const std::string value = term(trimmed(text.substr(equals + 1)));
        if (!name.empty() && !value.empty()) set_.insert_or_assign(std::string(name), unquoted(value));
    }
}

std::optional<std::string> r_environ_file::get(const std::string& name) const
{
    if (const auto found = set_.find(name); found != set_.end()) return found->second;
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

// The text with each ${...} replaced; R stops at the first '$' that does not
// open one.
std::string r_environ_file::term(std::string_view text) const
{
    std::string out;
    for (;;) {
        const std::size_t dollar = text.find('$');
        if (dollar == std::string_view::npos || text.substr(dollar + 1, 1) != "{") break;
        const std::size_t close = closing_brace(text, dollar + 2);
        if (close == std::string_view::npos) break;
        out.append(text.substr(0, dollar));
        out += substitution(text.substr(dollar + 2, close - dollar - 2));
        text.remove_prefix(close + 1);
    }
    out.append(text);
    return out;
}

// NAME, NAME-default or NAME:-default: both forms take the default for a
// variable that is unset or empty.
std::string r_environ_file::substitution(std::string_view inner) const
{
    inner = trimmed(inner);
    const std::size_t dash = inner.find('-');
    std::string_view name = inner.substr(0, dash);
    if (dash != std::string_view::npos && dash > 1 && inner[dash - 1] == ':') name.remove_suffix(1);
    if (const std::optional<std::string> value = get(std::string(name)); value && !value->empty()) return *value;
    return dash == std::string_view::npos ? std::string() : term(inner.substr(dash + 1));
}

} // namespace tessellon
