/*
 * Checks the GUID text helpers. A GUID built at compile time prints in the braced upper-case form
 * and parses back to an equal value. A buffer too short for that form is left untouched, and
 * malformed text is refused with CO_E_CLASSSTRING.
 */
#include "winc/errors.h"
#include "winc/guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr GUID sample = winc::make_guid("1cf2b120-547d-101b-8e65-08002b2bd119");

TEST(Guid, RegistryFormRoundTrips)
{
    char16_t text[39];
    // The 38 characters of the braced form plus the terminator fill exactly 39, which is also the
    // count returned.
    ASSERT_EQ(StringFromGUID2(sample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{1CF2B120-547D-101B-8E65-08002B2BD119}");
    GUID back{};
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, sample));
}

TEST(Guid, TooSmallBufferWritesNothing)
{
    char16_t text[38] = {u'x'};
    EXPECT_EQ(StringFromGUID2(sample, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
}

TEST(Guid, MalformedTextsAreRejected)
{
    // The rejected texts are: empty, without braces, one digit short, one digit long, a wrong
    // separator, and a non-hex digit.
    for (const char16_t* bad : {u"", u"1CF2B120-547D-101B-8E65-08002B2BD119",
                                u"{1CF2B120-547D-101B-8E65-08002B2BD11}", u"{1CF2B120-547D-101B-8E65-08002B2BD1199}",
                                u"{1CF2B120_547D-101B-8E65-08002B2BD119}", u"{1CF2B12G-547D-101B-8E65-08002B2BD119}"}) {
        GUID g{};
        EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
}

} // namespace
