// Reading EPSG codes the way the host's 32-bit C library reads them.
#include "spatial_reference/epsg_code.h"

#include <gtest/gtest.h>

#include <optional>

namespace tess {
namespace {

TEST(epsg_code, picks_the_text_after_the_first_recognised_prefix)
{
    // Prefixes match case-sensitively, so "Epsg:" is not one and the whole text comes back. The
    // lowercase "epsg:" is looked for before "EPSG:" wherever it sits. In "EPSG:1 epsg:2" it is
    // found at offset 7, giving "2".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"+init=epsg:4326", "4326"},   {"EPSG:4326", "4326"}, {"4326", "4326"},
        {"Epsg:4326", "Epsg:4326"},    {"epsg:1 epsg:2", "1 epsg:2"},
        {"EPSG:1 epsg:2", "2"},        {"epsg:", ""},         {"", ""}};
    for (const auto& [text, code_text] : cases) EXPECT_EQ(epsg_code_text(text), code_text) << text;
}

TEST(epsg_code, reads_as_a_32_bit_strtoul)
{
    // Leading blanks and one sign are skipped, and reading stops at the first non-digit. The
    // unsigned 32-bit value is read back as int32_t: "-4294967295" is 2^32 - 4294967295 = 1, and
    // "4294967295" is 0xFFFFFFFF, which reads as -1. Anything past 4294967295, or text with no
    // digits, gives no code.
    const std::pair<std::string_view, std::optional<int32_t>> cases[] = {
        {"4326", 4326},
        {"  \t+4326", 4326},
        {"4326 +no_defs", 4326},
        {"0004326", 4326},
        {"0", 0},
        {"-4326", -4326},            // negated modulo 2^32
        {"-4294967295", 1},
        {"4294967295", -1},
        {"4294967296", std::nullopt}, // over 32 bits
        {"43260000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"- 4326", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, code] : cases) EXPECT_EQ(parse_code_32(text), code) << '"' << text << '"';
}

TEST(epsg_code, combines_both_steps)
{
    EXPECT_EQ(epsg_code("+init=epsg:4326 +no_defs"), 4326);
    EXPECT_EQ(epsg_code("epsg:abc"), std::nullopt);
    // The sign rule carries through the combination, so a negated code comes back as a negative
    // value.
    EXPECT_EQ(epsg_code("epsg:-4326"), -4326);
    EXPECT_EQ(epsg_code("epsg:43260000000"), std::nullopt);
}

} // namespace
} // namespace tess
