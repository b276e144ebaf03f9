#include "spatial_reference/epsg_code.h"

namespace tess {
namespace {

// The C locale's white space, as strtoul skips it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string_view epsg_code_text(std::string_view text)
{
    for (std::string_view prefix : {std::string_view("epsg:"), std::string_view("EPSG:")}) {
        const size_t at = text.find(prefix);
        if (at != std::string_view::npos) return text.substr(at + prefix.size());
    }
    return text;
}

std::optional<int32_t> parse_code_32(std::string_view text)
{
    // Computed in 64 bits whatever the width of unsigned long here, so that
    // every platform reads the code as the host's 32-bit one does.
    size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !is_digit(text[at])) return std::nullopt;
    uint64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    uint32_t code = static_cast<uint32_t>(value);
    if (negative) code = static_cast<uint32_t>(0u - code);
    return static_cast<int32_t>(code);
}

std::optional<int32_t> epsg_code(std::string_view text) { return parse_code_32(epsg_code_text(text)); }

} // namespace tess
