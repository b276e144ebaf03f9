/*
 * Tests winc's text layer: UTF-8/UTF-16 conversion of valid text, rejection of malformed UTF-8 and
 * lone surrogates, the sizing, terminator and error rules of MultiByteToWideChar and
 * WideCharToMultiByte, their lenient replacement of bad input, how many heap allocations each
 * conversion makes, and the helpers lstrlenW, VarBstrCmp and ASCII case change. Each test stands
 * alone. Failing cases print their input through the hex helper, so bytes that would not print
 * still show in the message.
 */
#include "winc/last_error.h"
#include "winc/text.h"

#include "heap_allocations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace std::string_literals;

// Turns each byte into two upper-case hex digits and a space, so "a\xC3" gives "61 C3 ". The
// four-byte buffer holds the two digits, the space and snprintf's terminator.
std::string hex(std::string_view s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// A pair that must turn into each other in both directions. Both members are std strings, so an
// embedded NUL made with the s literal counts in the length instead of ending the text.
struct round_trip {
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf, ValidTextRoundTrips)
{
    // The cases sit at the edges between UTF-8 sequence lengths, on both sides of the surrogate
    // range, and at the first and last code points that need a surrogate pair. "a\0b"s checks that
    // an embedded NUL neither ends nor breaks the conversion.
    const round_trip cases[] = {
        {"", u""},
        {"plain ascii", u"plain ascii"},
        {"a\0b"s, u"a\0b"s},
        {"\x7F", u"\x7F"},
        {"\xC2\x80", u"\x80"},
        {"\xDF\xBF", u"\x7FF"},
        {"\xE0\xA0\x80", u"\x800"},
        {"\xED\x9F\xBF", u"\xD7FF"},
        {"\xEE\x80\x80", u"\xE000"},
        {"\xEF\xBF\xBF", u"\xFFFF"},
        {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
        {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
    };
    for (const auto& c : cases) {
        // ok is set to false before each call, so EXPECT_TRUE proves the call set it rather than
        // that it kept an earlier value.
        bool ok = false;
        EXPECT_EQ(winc::utf8_to_utf16(c.utf8, &ok), c.utf16) << hex(c.utf8);
        EXPECT_TRUE(ok) << hex(c.utf8);
        ok = false;
        EXPECT_EQ(winc::utf16_to_utf8(c.utf16, &ok), c.utf8) << hex(c.utf8);
        EXPECT_TRUE(ok) << hex(c.utf8);
    }
}

TEST(Utf, InvalidUtf8GivesEmptyAndAnError)
{
    const std::string cases[] = {
        "\x80",             // stray continuation
        "a\xBF",            //
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong
        "\xE0\x80\xAF",     // overlong '/'
        "\xE0\x9F\xBF",     // overlong U+07FF
        "\xF0\x8F\xBF\xBF", // overlong U+FFFF
        "\xED\xA0\x80",     // U+D800 encoded
        "\xED\xBF\xBF",     // U+DFFF encoded
        "\xED\xA0\xBD\xED\xB8\x80", // a surrogate pair encoded separately (CESU-8)
        "\xF4\x90\x80\x80", // U+110000
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xE2\x82",         // truncated
        "ok\xF0\x9D\x84",   // truncated at the end
        "\xC3(",            // continuation missing
    };
    for (const auto& c : cases) {
        // ok starts true, so EXPECT_FALSE proves the conversion cleared it. The whole result is
        // empty even when valid text such as "a" or "ok" comes before the bad bytes.
        bool ok = true;
        EXPECT_EQ(winc::utf8_to_utf16(c, &ok), u"") << hex(c);
        EXPECT_FALSE(ok) << hex(c);
    }
}

TEST(Utf, LoneSurrogatesGiveEmptyAndAnError)
{
    // A high surrogate alone, at the end, or before a non-surrogate; a low surrogate after a plain
    // unit; and a reversed pair.
    const std::u16string cases[] = {u"\xD800", u"a\xDC00", u"\xDBFF" u"a", u"\xDC00\xD800", u"ok\xD834"};
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(winc::utf16_to_utf8(c, &ok), "");
        EXPECT_FALSE(ok);
    }
}

// A source_bytes of -1 means the source ends at its NUL. The cases show that the terminator is
// then converted and counted in the result.
struct narrow_case {
    const char* source;
    int source_bytes;
    std::u16string expected; // what comes back, the terminator included when counted
};

TEST(CodePages, MultiByteToWideCharSizesAndTerminator)
{
    // "h\xC3\xA9llo" is 6 bytes making 5 units. With -1 the result is 6 units, counting the
    // terminator. With exactly 6 bytes it is 5 units. With 3 bytes it is the first two units. An
    // empty string with -1 gives the terminator alone.
    const narrow_case cases[] = {
        {"h\xC3\xA9llo", -1, u"h\u00E9llo\0"s},
        {"h\xC3\xA9llo", 6, u"h\u00E9llo"},
        {"h\xC3\xA9llo", 3, u"h\u00E9"},
        {"", -1, u"\0"s},
        {"\xF0\x9D\x84\x9E", 4, u"\xD834\xDD1E"},
    };
    // Every case expects the same result under all three code pages, so CP_ACP and CP_THREAD_ACP
    // must behave as UTF-8 here.
    for (UINT cp : {UINT(CP_ACP), UINT(CP_THREAD_ACP), UINT(CP_UTF8)}) {
        for (const auto& c : cases) {
            // A null target with size zero only measures. The ASSERT stops the case before a wrong
            // count could size the buffer.
            int needed = MultiByteToWideChar(cp, 0, c.source, c.source_bytes, nullptr, 0);
            ASSERT_EQ(needed, int(c.expected.size())) << cp << " " << c.source;
            // The buffer is filled with '#' so that any unit left unwritten would show in the
            // comparison.
            std::u16string out(size_t(needed), u'#');
            EXPECT_EQ(MultiByteToWideChar(cp, 0, c.source, c.source_bytes, out.data(), needed), needed);
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(CodePages, WideCharToMultiByteSizesAndTerminator)
{
    for (UINT cp : {UINT(CP_ACP), UINT(CP_THREAD_ACP), UINT(CP_UTF8)}) {
        const char16_t* source = u"h\u00E9\u20AC\xD834\xDD1E";
        // The four characters take 1, 2, 3 and 4 bytes, the last coming from a surrogate pair.
        // With the terminator that makes 11 bytes.
        std::string expected = "h\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"s + '\0';
        int needed = WideCharToMultiByte(cp, 0, source, -1, nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(needed, int(expected.size())) << cp;
        std::string out(size_t(needed), '#');
        EXPECT_EQ(WideCharToMultiByte(cp, 0, source, -1, out.data(), needed, nullptr, nullptr), needed);
        EXPECT_EQ(out, expected);
        // An explicit length of two units gives 1 + 2 = 3 bytes and no terminator, because only -1
        // counts one.
        EXPECT_EQ(WideCharToMultiByte(cp, 0, source, 2, out.data(), needed, nullptr, nullptr), 3) << "no terminator";
    }
}

TEST(CodePages, ErrorsAreReportedThroughTheLastError)
{
    char16_t wide[4];
    char narrow[4];
    BOOL used = FALSE;
    struct error_case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    };
    // A zero length is a parameter error, not an empty success. MB_ERR_INVALID_CHARS and
    // WC_ERR_INVALID_CHARS turn replacement into failure. CP_UTF8 refuses both a default character
    // and the used-default flag.
    const error_case cases[] = {
        {"too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, wide, 4); }, ERROR_INSUFFICIENT_BUFFER},
        {"zero-length source", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"null target with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [&] { return MultiByteToWideChar(1252, 0, "abc", 3, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"strict and invalid", [&] { return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xC0\x80", 3, wide, 4); },
         ERROR_NO_UNICODE_TRANSLATION},
        {"too small (wide)",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"\u00E9\u00E9", -1, narrow, 4, nullptr, nullptr); },
         ERROR_INSUFFICIENT_BUFFER},
        {"zero-length source (wide)",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, narrow, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 takes no default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 4, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 reports no default char",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
        {"strict and a lone surrogate",
         [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", 2, narrow, 4, nullptr, nullptr); },
         ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& c : cases) {
        // The last error is cleared first, so the check sees the value each failing call sets and
        // not one left over.
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(CodePages, LenientConversionsReplaceInvalidSequences)
{
    char16_t wide[8] = {};
    // Lenient decoding replaces each bad piece with U+FFFD. The overlong C0 80 gives two
    // replacements and the truncated E2 82 at the end gives one, so 6 bytes yield 5 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC0\x80" "b\xE2\x82", 6, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide, 5), u"a\xFFFD\xFFFD" u"b\xFFFD");

    char narrow[8] = {};
    // A lone low surrogate becomes the 3-byte UTF-8 form of U+FFFD, so with "a" the result is 4
    // bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\xDC00", 2, narrow, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(narrow, 4), "a\xEF\xBF\xBD");

    BOOL used = FALSE;
    // Under CP_ACP a default character is accepted. It replaces the lone surrogate and sets used,
    // and a conversion that needs no replacement clears used again.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\xDC00", 2, narrow, 8, "?", &used), 2);
    EXPECT_EQ(std::string(narrow, 2), "a?");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", 2, narrow, 8, "?", &used), 2);
    EXPECT_FALSE(used);
}

// A text that grew as it was converted would leave its shorter copies in
// freed memory, and some texts are passwords: each result is made in one piece.
TEST(Utf, ConversionsAllocateTheirResultOnceAndTheCodePageApiNothing)
{
    // The text mixes a two-, a three- and a four-byte sequence with ASCII. In UTF-16 they save 1,
    // 2 and 2 units, which is why the size is 5 less.
    const std::string utf8 = "a password of many characters: \xC3\xBC\xE2\x82\xAC\xF0\x9F\x94\x91 " + std::string(200, 'x');
    const std::u16string utf16 = winc::utf8_to_utf16(utf8);
    ASSERT_EQ(utf16.size(), utf8.size() - 5);
    // The expected count of one means the result is sized before it is filled, with no growth that
    // would leave copies behind.
    EXPECT_EQ(heap_allocations_of([&] { EXPECT_EQ(winc::utf8_to_utf16(utf8), utf16); }), 1);
    EXPECT_EQ(heap_allocations_of([&] { EXPECT_EQ(winc::utf16_to_utf8(utf16), utf8); }), 1);
    const std::string refused = std::string(100, 'x') + "\xFF";
    // Invalid input is refused before anything is allocated: zero allocations and an empty result.
    EXPECT_EQ(heap_allocations_of([&] { EXPECT_TRUE(winc::utf8_to_utf16(refused).empty()); }), 0);
    // The buffers are made outside the counted block, so only the code-page calls' own allocations
    // are counted, and those must be none.
    std::u16string wide(utf16.size(), u'\0');
    std::string narrow(utf8.size(), '\0');
    EXPECT_EQ(heap_allocations_of([&] {
                  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()),
                                                wide.data(), int(wide.size())),
                            int(wide.size()));
                  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), int(utf16.size()),
                                                narrow.data(), int(narrow.size()), nullptr, nullptr),
                            int(narrow.size()));
              }),
              0);
    EXPECT_EQ(wide, utf16);
    EXPECT_EQ(narrow, utf8);
}

// Counts UTF-16 units, not code points. The surrogate pair counts as two, so the total is four,
// and null gives 0.
TEST(TextApi, LstrlenW)
{
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"\xD834\xDD1E" u"ab"), 4);
}

TEST(TextApi, VarBstrCmpIsOrdinalOverUtf16Units)
{
    BSTR empty = SysAllocString(u"");
    BSTR a = SysAllocString(u"a");
    BSTR upper_a = SysAllocString(u"A");
    BSTR b = SysAllocString(u"b");
    BSTR ab = SysAllocString(u"ab");
    BSTR name = SysAllocString(u"Name");
    BSTR name2 = SysAllocString(u"nAME");
    BSTR a_nul_b = SysAllocStringLen(u"a\0b", 3);
    // The last two cases show the order is by code unit rather than by code point.
    BSTR halfwidth = SysAllocString(u"\xFF61");   // above every surrogate unit
    BSTR astral = SysAllocString(u"\xD800\xDC00"); // U+10000, but its first unit is lower
    struct cmp_case {
        BSTR left, right;
        ULONG flags;
        HRESULT expected;
    };
    // A null BSTR equals an empty one. Lower-case a sorts above A. NORM_IGNORECASE makes a case
    // difference equal. The embedded NUL counts, so the three-unit "a\0b" is greater than "a".
    const cmp_case cases[] = {
        {nullptr, nullptr, 0, VARCMP_EQ},
        {nullptr, empty, 0, VARCMP_EQ},
        {empty, nullptr, 0, VARCMP_EQ},
        {nullptr, a, 0, VARCMP_LT},
        {a, b, 0, VARCMP_LT},
        {b, a, 0, VARCMP_GT},
        {a, ab, 0, VARCMP_LT},
        {ab, a, 0, VARCMP_GT},
        {a, upper_a, 0, VARCMP_GT},
        {name, name2, 0, VARCMP_LT},
        {name, name2, NORM_IGNORECASE, VARCMP_EQ},
        {a_nul_b, a, 0, VARCMP_GT},
        {halfwidth, astral, 0, VARCMP_GT},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(VarBstrCmp(cases[i].left, cases[i].right, LOCALE_USER_DEFAULT, cases[i].flags), cases[i].expected)
            << "case " << i;
    for (BSTR s : {empty, a, upper_a, b, ab, name, name2, a_nul_b, halfwidth, astral}) SysFreeString(s);
}

// Only A-Z and a-z change. The characters next to the letter ranges and non-ASCII letters are left
// alone. The static_asserts show that the single-character overloads work at compile time.
TEST(TextApi, AsciiCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(winc::ascii_lower(u"ABC xyz @[`{ \u00C4\u0130\u0391 Z"), u"abc xyz @[`{ \u00C4\u0130\u0391 z");
    EXPECT_EQ(winc::ascii_upper(u"abc XYZ @[`{ \u00E4\u0131\u03B1 z"), u"ABC XYZ @[`{ \u00E4\u0131\u03B1 Z");
    static_assert(winc::ascii_lower(u'Q') == u'q' && winc::ascii_upper(u'q') == u'Q');
    static_assert(winc::ascii_lower(u'\u00C4') == u'\u00C4');
}

} // namespace
