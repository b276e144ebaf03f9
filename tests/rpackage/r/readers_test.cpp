/*
 * Checks the readers that copy values out of R objects, together with the UTF-8 and UTF-16
 * converters they rely on. A reader returns false for a wrong type or an empty vector and leaves
 * its output untouched. Numeric and logical readers take the first element. Text readers throw
 * text_input_error for NA, invalid UTF-8 or a "bytes" mark, and a vector read adds the 1-based
 * position of the bad element to the message. Vector readers copy without coercion.
 */
#include "r_expect.h"
#include "r/r_readers.h"
#include "r/text_input.h"
#include "r/r_text.h"

#include <climits>

namespace tess::r::testing {
namespace {

class readers_test : public embedded_r_test {};

// A plain TEST with no embedded R is enough, because the converters do not touch R. Null input and
// malformed input both give an empty result, never a partial one.
TEST(text_test, invalid_or_null_text_becomes_empty)
{
    EXPECT_TRUE(utf8_to_wide(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(utf8_to_wide("caf\xc3\xa9") == u"caf\u00e9");
    EXPECT_TRUE(utf8_to_wide("a\xff").empty());
    EXPECT_EQ(wide_to_utf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(wide_to_utf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    // 0xD800 is a high surrogate with no low surrogate after it. The whole result is empty, so
    // even the leading 'a' is dropped.
    const char16_t lone_surrogate[] = {u'a', 0xD800, 0};
    EXPECT_EQ(wide_to_utf8(lone_surrogate), "");
}

TEST_F(readers_test, read_int_takes_integers_and_integral_doubles)
{
    struct int_case {
        const char* code;
        bool accepted;
        int value;
    };
    // Integral doubles such as 4, -0 and 2147483647 are accepted. 2.5, NaN, NA_real_ and 3e9,
    // which is above INT_MAX, are refused. NA_integer_ passes through as INT_MIN. Strings,
    // logicals, NULL and empty vectors are refused.
    const int_case cases[] = {
        {"4L", true, 4},          {"c(-3L, 9L)", true, -3},     {"4", true, 4},
        {"-0", true, 0},          {"NA_integer_", true, INT_MIN}, {"2147483647", true, INT_MAX},
        {"2.5", false, 0},        {"NaN", false, 0},            {"NA_real_", false, 0},
        {"3e9", false, 0},        {"integer(0)", false, 0},     {"numeric(0)", false, 0},
        {"'4'", false, 0},        {"TRUE", false, 0},           {"NULL", false, 0},
    };
    for (const int_case& c : cases) {
        protect_counter protect;
        SEXP x = protect.protect(eval_r(c.code));
        // 12345 is a sentinel that proves a refused read writes nothing.
        int out = 12345;
        EXPECT_EQ(read_int(x, out), c.accepted) << c.code;
        EXPECT_EQ(out, c.accepted ? c.value : 12345) << c.code;
    }
    int out = 1;
    EXPECT_FALSE(read_int(nullptr, out));
}

TEST_F(readers_test, read_double_and_read_bool)
{
    // read_double widens integers, so 3L reads as 3.0. d is reset to -1 because the successful
    // reads overwrote it, and it must still be -1 after the refusals.
    double d = -1;
    EXPECT_TRUE(read_double(eval_r("2.5"), d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(read_double(eval_r("3L"), d));
    EXPECT_EQ(d, 3.0);
    d = -1;
    EXPECT_FALSE(read_double(eval_r("'2'"), d));
    EXPECT_FALSE(read_double(eval_r("TRUE"), d));
    EXPECT_EQ(d, -1);

    struct bool_case {
        const char* code;
        bool accepted;
        bool value;
    };
    // Logical NA reads as true, and c(FALSE, TRUE) gives its first element. Empty, numeric and
    // string inputs are refused and leave out at false.
    const bool_case cases[] = {
        {"TRUE", true, true},  {"FALSE", true, false}, {"NA", true, true}, {"c(FALSE, TRUE)", true, false},
        {"logical(0)", false, false}, {"1", false, false}, {"'TRUE'", false, false},
    };
    for (const bool_case& c : cases) {
        bool out = false;
        EXPECT_EQ(read_bool(eval_r(c.code), out), c.accepted) << c.code;
        EXPECT_EQ(out, c.value) << c.code;
    }
}

TEST_F(readers_test, text_readers)
{
    struct text_case {
        const char* code;
        bool accepted;
        std::u16string value;
    };
    // The first element is read, and an empty string is accepted. Empty vectors, numbers, NULL and
    // lists leave "unchanged" in place.
    const text_case cases[] = {
        {"'abc'", true, u"abc"},
        {"c('first', 'second')", true, u"first"},
        {"'\\u00e9'", true, u"\u00e9"},
        {"''", true, u""},
        {"character(0)", false, u"unchanged"},
        {"1", false, u"unchanged"},
        {"NULL", false, u"unchanged"},
        {"list('a')", false, u"unchanged"},
    };
    for (const text_case& c : cases) {
        protect_counter protect;
        SEXP x = protect.protect(eval_r(c.code));
        std::u16string out = u"unchanged";
        EXPECT_EQ(read_wide_string(x, out), c.accepted) << c.code;
        EXPECT_TRUE(out == c.value) << c.code;
    }
    // A single string element (CHARSXP) is read as it is.
    protect_counter protect;
    SEXP v = protect.protect(eval_r("'elem'"));
    std::string utf8;
    // read_utf8_string also accepts a lone CHARSXP.
    EXPECT_TRUE(read_utf8_string(STRING_ELT(v, 0), utf8));
    EXPECT_EQ(utf8, "elem");
    // Latin-1 text is read as the text it is.
    SEXP latin1 = protect.protect(eval_r("x <- '\\xe9t\\xe9'; Encoding(x) <- 'latin1'; x"));
    std::u16string wide;
    EXPECT_TRUE(read_wide_string(latin1, wide));
    EXPECT_TRUE(wide == u"\u00e9t\u00e9");
}

// R would read NA as "NA", escape what is not UTF-8 as "<ff>" and raise an
// R error for "bytes"; the readers refuse each with the element it is in.
TEST_F(readers_test, texts_that_cannot_be_read_are_refused_naming_the_element)
{
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"NA_character_", "NA where a text is required"},
        {"c(NA, 'a')", "NA where a text is required"},
        {"rawToChar(as.raw(c(0xff, 0xfe)))", "a text that is not valid UTF-8"},
        {"x <- '\\u00e9'; Encoding(x) <- 'bytes'; x", "a string marked \"bytes\" where a text is required"},
    };
    for (const auto& c : cases) {
        protect_counter protect;
        SEXP x = protect.protect(eval_r(c.code));
        // Sentinels show that a read which throws writes nothing to its output.
        std::u16string wide = u"unchanged";
        std::string narrow = "unchanged";
        try {
            read_wide_string(x, wide);
            ADD_FAILURE() << c.code << " was read";
        } catch (const text_input_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.code;
        }
        EXPECT_THROW(read_utf8_string(x, narrow), text_input_error) << c.code;
        EXPECT_TRUE(wide == u"unchanged" && narrow == "unchanged") << c.code;

        // In a vector, the element is named.
        SEXP vector = protect.protect(Rf_allocVector(STRSXP, 3));
        SET_STRING_ELT(vector, 0, Rf_mkChar("a"));
        SET_STRING_ELT(vector, 1, Rf_mkChar("b"));
        SET_STRING_ELT(vector, 2, STRING_ELT(x, 0));
        std::vector<std::u16string> texts;
        std::vector<std::string> names;
        try {
            // With false, an NA element throws. The read_wide_strings call in
            // vector_readers_copy_without_coercion passes true and gets an empty text for NA
            // instead.
            read_wide_strings(vector, texts, false);
            ADD_FAILURE() << c.code << " was read";
        } catch (const text_input_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.message) + ", element 3") << c.code;
        }
        EXPECT_THROW(read_strings(vector, names), text_input_error) << c.code;
        // After a throw both output vectors are still empty, so nothing is filled in part.
        EXPECT_TRUE(texts.empty() && names.empty()) << c.code;
    }
    // A lone string element is its bytes, whatever it is marked: valid UTF-8
    // marked "bytes" reads; invalid bytes do not.
    protect_counter protect;
    // A CHARSXP is read as its bytes even when marked "bytes". Here those bytes are valid UTF-8,
    // c3 a9.
    SEXP marked = protect.protect(eval_r("x <- '\\u00e9'; Encoding(x) <- 'bytes'; x"));
    std::string utf8;
    EXPECT_TRUE(read_utf8_string(STRING_ELT(marked, 0), utf8));
    EXPECT_EQ(utf8, "\xc3\xa9");
    SEXP invalid = protect.protect(eval_r("rawToChar(as.raw(c(0x61, 0xff)))"));
    EXPECT_THROW(read_utf8_string(STRING_ELT(invalid, 0), utf8), text_input_error);
}

TEST_F(readers_test, vector_readers_copy_without_coercion)
{
    protect_counter protect;
    // With true, the NA element becomes an empty string instead of throwing.
    SEXP strings = protect.protect(eval_r("c('a', NA, '\\u00e9')"));
    std::vector<std::u16string> wide;
    ASSERT_TRUE(read_wide_strings(strings, wide, true));
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_TRUE(wide[1].empty());
    EXPECT_TRUE(wide[2] == u"\u00e9");
    std::vector<std::string> narrow;
    ASSERT_TRUE(read_strings(eval_r("c('a', '', '\\u00e9')"), narrow));
    EXPECT_EQ(narrow, (std::vector<std::string>{"a", "", "\xc3\xa9"}));
    // A refused read leaves the three strings from the previous call in place.
    EXPECT_FALSE(read_strings(eval_r("1"), narrow));
    EXPECT_EQ(narrow.size(), 3u);

    // The {99} already in the vector is replaced, not appended to. Doubles are not coerced to
    // integers, and integer(0) succeeds and leaves the vector empty.
    std::vector<int> ints = {99};
    EXPECT_TRUE(read_int_vector(eval_r("c(1L, NA, 3L)"), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, INT_MIN, 3}));
    EXPECT_FALSE(read_int_vector(eval_r("c(1, 2)"), ints));
    EXPECT_EQ(ints.size(), 3u);
    EXPECT_TRUE(read_int_vector(eval_r("integer(0)"), ints));
    EXPECT_TRUE(ints.empty());

    std::vector<double> reals;
    EXPECT_TRUE(read_real_vector(eval_r("c(0.5, 2)"), reals));
    EXPECT_EQ(reals, (std::vector<double>{0.5, 2}));
    // An integer is not coerced into the real vector.
    EXPECT_FALSE(read_real_vector(eval_r("1L"), reals));

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(read_raw_vector(eval_r("as.raw(c(1, 255))"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 255}));
    EXPECT_FALSE(read_raw_vector(eval_r("1L"), bytes));
}

TEST_F(readers_test, safe_length)
{
    // Both R_NilValue and a null pointer give 0. A list counts its elements.
    EXPECT_EQ(safe_length(R_NilValue), 0);
    EXPECT_EQ(safe_length(nullptr), 0);
    EXPECT_EQ(safe_length(eval_r("1:7")), 7);
    EXPECT_EQ(safe_length(eval_r("list(1, 2)")), 2);
}

} // namespace
} // namespace tess::r::testing
