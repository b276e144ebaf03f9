/*
 * Checks how R values become VARIANTs. Each case evaluates R code in the embedded session, keeps
 * the result protected by a protect_counter while it converts, and then checks the VARIANT's type
 * and payload. Scalar inputs give their first element. Types with no host form are refused and
 * leave VT_EMPTY. A list becomes a two-element array holding a names array and a values array.
 * That list form is also sent back through variant_to_r to check the round trip.
 */
#include "r_expect.h"
#include "r/r_to_variant.h"
#include "value_builders.h"
#include "r/variant_to_r.h"

namespace tess::r::testing {
namespace {

class r_to_variant_test : public embedded_r_test {};

// Builds the text from SysStringLen rather than stopping at a terminator. A null BSTR gives an
// empty string.
std::u16string text_of(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

TEST_F(r_to_variant_test, scalars)
{
    // int_value holds the expected boolVal for VT_BOOL and the expected lVal for VT_I4. real_value
    // is used only for VT_R8, and text only for VT_BSTR.
    struct scalar_case {
        const char* code;
        VARTYPE vt;
        LONG int_value;
        double real_value;
        std::u16string text;
    };
    // NULL and zero-length vectors give VT_NULL, and longer vectors give their first element.
    // NA_character_ gives the text "NA", logical NA gives VARIANT_TRUE, and NA_integer_ gives
    // INT32_MIN. A string with an invalid byte gives an empty BSTR. factor(c('b','a')) has levels
    // a and b, so 'b' gives its code 2.
    const scalar_case cases[] = {
        {"NULL", VT_NULL, 0, 0, u""},
        {"character(0)", VT_NULL, 0, 0, u""},
        {"list()", VT_NULL, 0, 0, u""},
        {"c('caf\\u00e9', 'second')", VT_BSTR, 0, 0, u"caf\u00e9"},
        {"NA_character_", VT_BSTR, 0, 0, u"NA"},
        {"rawToChar(as.raw(c(0x61, 0xff)))", VT_BSTR, 0, 0, u""},
        {"c(FALSE, TRUE)", VT_BOOL, VARIANT_FALSE, 0, u""},
        {"TRUE", VT_BOOL, VARIANT_TRUE, 0, u""},
        {"NA", VT_BOOL, VARIANT_TRUE, 0, u""},
        {"c(5L, 6L)", VT_I4, 5, 0, u""},
        {"NA_integer_", VT_I4, INT32_MIN, 0, u""},
        {"factor(c('b', 'a'))", VT_I4, 2, 0, u""},
        {"2.5", VT_R8, 0, 2.5, u""},
    };
    for (const scalar_case& c : cases) {
        protect_counter protect;
        SEXP x = protect.protect(eval_r(c.code));
        VARIANT v{};
        EXPECT_TRUE(r_value_to_variant(x, v, false)) << c.code;
        EXPECT_EQ(v.vt, c.vt) << c.code;
        if (c.vt == VT_BSTR) {
            // An ASSERT inside the loop returns from the whole test, so a null BSTR also skips the
            // cases after it.
            ASSERT_NE(v.bstrVal, nullptr) << c.code;
            EXPECT_TRUE(text_of(v.bstrVal) == c.text) << c.code;
        }
        if (c.vt == VT_BOOL) {
            EXPECT_EQ(v.boolVal, c.int_value) << c.code;
        } else if (c.vt == VT_I4) {
            EXPECT_EQ(v.lVal, c.int_value) << c.code;
        } else if (c.vt == VT_R8) {
            EXPECT_EQ(v.dblVal, c.real_value) << c.code;
        }
        // Clearing must succeed, which shows the conversion left a well-formed VARIANT that owns
        // its BSTR.
        EXPECT_EQ(VariantClear(&v), S_OK);
    }
}

TEST_F(r_to_variant_test, a_character_string_element_converts_too)
{
    protect_counter protect;
    SEXP x = protect.protect(eval_r("'abc'"));
    VARIANT v{};
    // r_scalar_to_variant is handed a single CHARSXP here, not the STRSXP holding it.
    EXPECT_TRUE(r_scalar_to_variant(STRING_ELT(x, 0), v));
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_TRUE(text_of(v.bstrVal) == u"abc");
    VariantClear(&v);
}

TEST_F(r_to_variant_test, types_without_a_host_form_are_refused)
{
    // With the last argument false, even a one-element list is refused, while the list tests below
    // pass true and get the named-list form.
    for (const char* code : {"list(1)", "as.raw(1)", "1i", "list2env(list(a = 1))", "quote(x)", "function() 1"}) {
        protect_counter protect;
        SEXP x = protect.protect(eval_r(code));
        VARIANT v{};
        EXPECT_FALSE(r_value_to_variant(x, v, false)) << code;
        EXPECT_EQ(v.vt, VT_EMPTY) << code;
    }
    VARIANT v{};
    // A null SEXP is accepted and gives VT_NULL.
    EXPECT_TRUE(r_value_to_variant(nullptr, v, true));
    EXPECT_EQ(v.vt, VT_NULL);
}

TEST_F(r_to_variant_test, a_list_becomes_a_named_list_one_level_deep)
{
    protect_counter protect;
    // b is a nested list. Conversion stops one level down, so it becomes VT_EMPTY and comes back
    // from variant_to_r as NULL.
    SEXP x = protect.protect(eval_r("list(a = 1, b = list(2), 'c\\u00e9' = 'x')"));
    variant_holder v{VARIANT{}};
    ASSERT_TRUE(r_value_to_variant(x, v.value, true));
    // pair[0] holds the names as a BSTR array and pair[1] holds the values as a VARIANT array, in
    // the same order.
    ASSERT_EQ(v.value.vt, VT_ARRAY | VT_VARIANT);
    auto* pair = static_cast<VARIANT*>(v.value.parray->pvData);
    ASSERT_EQ(pair[0].vt, VT_ARRAY | VT_BSTR);
    ASSERT_EQ(pair[1].vt, VT_ARRAY | VT_VARIANT);
    auto* names = static_cast<BSTR*>(pair[0].parray->pvData);
    auto* values = static_cast<VARIANT*>(pair[1].parray->pvData);
    EXPECT_TRUE(text_of(names[0]) == u"a");
    EXPECT_TRUE(text_of(names[2]) == u"c\u00e9");
    EXPECT_EQ(values[0].vt, VT_R8);
    EXPECT_EQ(values[1].vt, VT_EMPTY);
    EXPECT_EQ(values[2].vt, VT_BSTR);
    // Filled and released: nothing stays locked.
    EXPECT_EQ(v.value.parray->cLocks, 0u);
    // A SafeArray that is still locked cannot be destroyed, so a leftover lock would make clearing
    // the holder fail.
    EXPECT_EQ(pair[0].parray->cLocks, 0u);
    EXPECT_EQ(pair[1].parray->cLocks, 0u);
    // And back again.
    EXPECT_TRUE(r_equals(variant_to_r(v.value), "list(a = 1, b = NULL, 'c\\u00e9' = 'x')"));
}

TEST_F(r_to_variant_test, a_list_without_names_has_null_names)
{
    protect_counter protect;
    SEXP x = protect.protect(eval_r("list(1L, 'y')"));
    variant_holder v{VARIANT{}};
    ASSERT_TRUE(r_value_to_variant(x, v.value, true));
    auto* pair = static_cast<VARIANT*>(v.value.parray->pvData);
    auto* names = static_cast<BSTR*>(pair[0].parray->pvData);
    // Unnamed list elements get null BSTRs, not empty strings.
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(names[1], nullptr);
}

} // namespace
} // namespace tess::r::testing
