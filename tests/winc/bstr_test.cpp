/*
 * Tests the BSTR allocators against the layout: a 4-byte byte count before the text and zero bytes
 * after it. prefix_of reads the count directly and expect_terminated checks the trailing zeros for
 * each way of allocating; the later tests cover copying by count, null as empty text, reallocation
 * from the string's own buffer, and allocation failures that must leave the old text in place.
 */
#include "winc/text.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using winc_test::failing_allocations;

uint32_t prefix_of(BSTR b)
{
    uint32_t n;
    // Reads the 32-bit byte count stored just before the pointer; memcpy avoids reading it through
    // a cast.
    std::memcpy(&n, reinterpret_cast<const char*>(b) - 4, 4);
    return n;
}

// The bytes just after the counted ones must be zero: two for the terminator,
// a third when the count is odd, so that the char16_t after the data is zero.
void expect_terminated(BSTR b, UINT bytes)
{
    const auto* raw = reinterpret_cast<const unsigned char*>(b);
    // For 3 bytes the loop checks bytes 3, 4 and 5; for 6 bytes it checks 6 and 7.
    for (UINT i = bytes; i < bytes + 2 + (bytes & 1); ++i) EXPECT_EQ(raw[i], 0) << "byte " << i;
    // For 3 bytes, (3 + 1) / 2 = 2, so the unit made of bytes 4 and 5 must be zero.
    EXPECT_EQ(b[(bytes + 1) / 2], 0);
}

TEST(Bstr, LayoutHasByteCountPrefixAndTerminator)
{
    struct layout_case {
        BSTR b;
        UINT bytes;
    };
    const layout_case cases[] = {
        {SysAllocString(u"abc"), 6},
        {SysAllocString(u""), 0},
        {SysAllocStringLen(u"a\0bcdef", 3), 6},
        {SysAllocStringLen(nullptr, 5), 10},
        {SysAllocStringByteLen("abc", 3), 3},
        {SysAllocStringByteLen("a", 1), 1},
        {SysAllocStringByteLen(nullptr, 7), 7},
        {SysAllocStringByteLen("", 0), 0},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.b, nullptr) << c.bytes;
        EXPECT_EQ(prefix_of(c.b), c.bytes);
        EXPECT_EQ(SysStringByteLen(c.b), c.bytes);
        // Odd byte counts round down: 3 bytes hold 1 character.
        EXPECT_EQ(SysStringLen(c.b), c.bytes / 2);
        expect_terminated(c.b, c.bytes);
        SysFreeString(c.b);
    }
}

TEST(Bstr, ContentsAreCopiedByCount)
{
    BSTR b = SysAllocStringLen(u"a\0bcdef", 3);
    EXPECT_EQ(std::u16string(b, 3), std::u16string(u"a\0b", 3));
    SysFreeString(b);

    BSTR odd = SysAllocStringByteLen("xyz", 3);
    EXPECT_EQ(std::memcmp(odd, "xyz", 3), 0);
    SysFreeString(odd);

    BSTR blank = SysAllocStringLen(nullptr, 4); // the caller writes the characters
    std::memcpy(blank, u"wxyz", 8);
    EXPECT_EQ(std::u16string(blank), u"wxyz");
    SysFreeString(blank);
}

TEST(Bstr, NullIsAValidEmptyText)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, ReAllocMayCopyFromItself)
{
    BSTR b = SysAllocString(u"hello world");
    // The source points into b's own buffer, 6 characters in.
    ASSERT_TRUE(SysReAllocString(&b, b + 6));
    EXPECT_EQ(std::u16string(b), u"world");
    EXPECT_EQ(SysStringLen(b), 5u);

    ASSERT_TRUE(SysReAllocStringLen(&b, b + 1, 2));
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"or");
    expect_terminated(b, 4);

    // A NULL source keeps what still fits.
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 4));
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(std::u16string(b, 2), u"or");
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 1));
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"o");

    ASSERT_TRUE(SysReAllocString(&b, nullptr));
    EXPECT_EQ(SysStringLen(b), 0u);
    SysFreeString(b);

    BSTR from_null = nullptr;
    ASSERT_TRUE(SysReAllocString(&from_null, u"x"));
    EXPECT_EQ(std::u16string(from_null), u"x");
    SysFreeString(from_null);
    // Without a place to store the result the call fails.
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, OutOfMemoryGivesNullAndKeepsTheOldText)
{
    BSTR kept = SysAllocString(u"kept");
    {
        // Allocations fail from the first one on while fail lives.
        failing_allocations fail(0);
        EXPECT_EQ(SysAllocString(u"abc"), nullptr);
        EXPECT_EQ(SysAllocString(u""), nullptr);
        EXPECT_EQ(SysAllocStringLen(nullptr, 3), nullptr);
        EXPECT_EQ(SysAllocStringByteLen("abc", 3), nullptr);
        EXPECT_FALSE(SysReAllocString(&kept, u"other"));
        EXPECT_FALSE(SysReAllocStringLen(&kept, nullptr, 9));
    }
    EXPECT_EQ(std::u16string(kept), u"kept");
    SysFreeString(kept);

    // Sizes whose byte count does not fit the 32-bit prefix.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

} // namespace
