// The texts the in-process start works out before R runs.
#include "in_process/start_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tess::r::testing {
namespace {

// Each case passes an optional text to memory_limit_text and expects R code giving megabytes, or
// nullopt where the text is refused. The expected texts show the units: G multiplies by 1024, M is
// used as it is, K or k divides by 1024, and bare digits divide by 1048576.
TEST(memory_limit_text, digits_and_one_unit_make_the_limit_anything_else_is_no_number)
{
    // 8 << 30 is 8589934592 bytes, and the unset case expects it as 8589934592 / 1048576 = 8192
    // megabytes.
    constexpr uint64_t eight_gib = uint64_t{8} << 30;
    const struct {
        std::optional<std::string> value;
        std::optional<std::string> expected;
    } cases[] = {
        {"2G", "2*1024L"},
        {"512M", "512"},
        {"1048576K", "1048576/1024L"},
        {"1048576k", "1048576/1024L"},
        {"4294967296", "4294967296/1048576L"},
        {std::nullopt, "8192"},
        // Never spliced into R code.
        {"1);q(", std::nullopt},
        {"2GB", std::nullopt},
        {"G", std::nullopt},
        {"-5M", std::nullopt},
        {"", std::nullopt},
        // What would not have fit the start's buffer of 260 characters.
        {std::string(259, '7'), std::string(259, '7') + "/1048576L"},
        {std::string(260, '7'), std::nullopt},
    };
    for (const auto& c : cases) {
        // An unset case reaches the function as a null pointer, not as an empty text; the
        // empty-text case is refused separately.
        const char* value = c.value ? c.value->c_str() : nullptr;
        EXPECT_EQ(memory_limit_text(value, eight_gib), c.expected) << (value ? value : "(unset)");
    }
}

TEST(start_texts, the_major_version_comes_from_the_version_line)
{
    // Only the part of the Version field before its first dot is kept, whether or not a space
    // follows the colon; with no Version line, the result is empty text.
    EXPECT_EQ(description_major_version("Package: base\nVersion: 4.2.2\nPriority: base\n"), "4");
    EXPECT_EQ(description_major_version("Package: base\nVersion:3.6.3"), "3");
    EXPECT_EQ(description_major_version("Package: base\nBuilt: R 4.2.2\n"), "");
}

TEST(start_texts, path_gets_r_bin_once_and_an_unset_path_stays_unset)
{
    const std::u16string bin = u"/usr/lib/R/bin";
    const std::u16string without = u"/usr/bin:/bin";
    const std::u16string with = u"/usr/bin:/usr/lib/R/bin:/bin";
    // The folder is added at the end after a ':'. nullopt means the path needs no change, both
    // when the folder is already an entry and when no path is set.
    EXPECT_EQ(path_with_folder(&without, bin), std::optional<std::u16string>(u"/usr/bin:/bin:/usr/lib/R/bin"));
    EXPECT_EQ(path_with_folder(&with, bin), std::nullopt);
    EXPECT_EQ(path_with_folder(nullptr, bin), std::nullopt);
}

TEST(start_texts, the_package_library_is_the_grandparent_of_the_library_folder)
{
    // Two levels up from the libs folder holding the library. The apostrophe in the path is kept
    // as it is.
    EXPECT_EQ(package_library_folder("/home/o'brien/R/lib/tesslink/libs/nimbrel_nuvex.so"), "/home/o'brien/R/lib");
}

} // namespace
} // namespace tess::r::testing
