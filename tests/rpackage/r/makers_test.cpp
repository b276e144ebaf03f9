/*
 * Tests the make_* helpers that turn C++ texts, numbers and SEXP lists into R vectors. The text
 * makers give NA for empty text and for null pointers, mark UTF-8 strings as UTF-8, and read
 * UTF-16 that cannot be decoded as ''. The number makers keep R's NA values, and a null array with
 * zero length gives an empty vector of the right type.
 */
#include "r_expect.h"
#include "r/r_makers.h"

namespace tess::r::testing {
namespace {

class makers_test : public embedded_r_test {};

TEST_F(makers_test, character_vectors_mark_utf8_and_give_na_for_empty_text)
{
    const std::vector<std::string> texts = {"a", "", "caf\xc3\xa9"};
    protect_counter protect;
    SEXP s = protect.protect(make_strings(texts));
    EXPECT_TRUE(r_equals(s, "c('a', NA, 'caf\\u00e9')"));
    // The é is marked CE_UTF8 rather than native, so R reads the bytes as one UTF-8 character.
    EXPECT_EQ(Rf_getCharCE(STRING_ELT(s, 2)), CE_UTF8);

    // A lone low surrogate cannot be decoded and becomes '', while the empty text beside it
    // becomes NA.
    const std::vector<std::u16string> wide = {u"w", u"", std::u16string(1, char16_t(0xDC00))};
    EXPECT_TRUE(r_equals(make_strings_from_wide(wide), "c('w', NA, '')"));

    const char* cstrs[] = {"x", nullptr, ""};
    // A null pointer and an empty text both become NA; the count gives the array length.
    EXPECT_TRUE(r_equals(make_strings_from_cstrs(cstrs, 3), "c('x', NA, NA)"));
    EXPECT_TRUE(r_equals(make_string_from_cstr(nullptr), "NA_character_"));
    const char16_t* wcstrs[] = {u"\u00e9", nullptr, u""};
    EXPECT_TRUE(r_equals(make_strings_from_wcstrs(wcstrs, 3), "c('\\u00e9', NA, NA)"));
    EXPECT_TRUE(r_equals(make_string_scalar(""), "NA_character_"));
    EXPECT_TRUE(r_equals(make_string_scalar("s"), "'s'"));
    EXPECT_TRUE(r_equals(make_strings(nullptr, 0), "character(0)"));
}

TEST_F(makers_test, text_with_a_zero_byte_ends_there)
{
    const std::string text("ab\0cd", 5);
    // Although the string holds 5 bytes, the R text ends at the zero byte.
    EXPECT_TRUE(r_equals(make_strings(&text, 1), "'ab'"));
}

TEST_F(makers_test, numbers_and_lists)
{
    const double reals[] = {1.5, R_NaReal};
    EXPECT_TRUE(r_equals(make_reals(reals, 2), "c(1.5, NA)"));
    EXPECT_TRUE(r_equals(make_real(-2), "-2"));
    const int ints[] = {3, NA_INTEGER};
    EXPECT_TRUE(r_equals(make_ints(ints, 2), "c(3L, NA)"));
    EXPECT_TRUE(r_equals(make_int(0), "0L"));
    EXPECT_TRUE(r_equals(make_ints(nullptr, 0), "integer(0)"));

    protect_counter protect;
    SEXP a = protect.protect(make_int(1));
    SEXP b = protect.protect(make_string_scalar("b"));
    // R_NilValue stays a NULL element; the elements are protected because make_list allocates.
    EXPECT_TRUE(r_equals(make_list({a, R_NilValue, b}), "list(1L, NULL, 'b')"));
    EXPECT_TRUE(r_equals(make_list({}), "list()"));
}

} // namespace
} // namespace tess::r::testing
