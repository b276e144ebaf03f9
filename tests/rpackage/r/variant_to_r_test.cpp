/*
 * Checks how VARIANTs become R values. Scalars become vectors of length one, and arrays become
 * vectors whose R type follows the element type. A named form, a pair of a names array and a
 * values array, becomes a named vector or list. Types without an R form give NULL. Values are
 * built with the value_builders helpers and owned by variant_holder during the conversion.
 * r_equals compares each result with R code, and further tests check the debug trace and that
 * array locks are released.
 */
#include "r_expect.h"
#include "value_builders.h"
#include "r/variant_to_r.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tess::r::testing {
namespace {

class variant_to_r_test : public embedded_r_test {};

struct scalar_case {
    const char* what;
    VARIANT value;
    const char* expected;
};

// The bits are written into llVal, the widest member of the union, so vt decides how many of them
// are read. 0xFFFF gives -1 as VT_I2 and 65535 as VT_UI2.
VARIANT scalar(VARTYPE vt, LONGLONG bits)
{
    VARIANT v{};
    v.vt = vt;
    v.llVal = bits;
    return v;
}

VARIANT real4(float f)
{
    VARIANT v{};
    v.vt = VT_R4;
    v.fltVal = f;
    return v;
}

VARIANT boolean(VARIANT_BOOL b)
{
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = b;
    return v;
}

TEST_F(variant_to_r_test, scalars_become_vectors_of_one)
{
    // 0xFFFFFFFF as VT_UI4 keeps its bits and gives -1L, and 0x80000000 as VT_I4 is R's NA
    // integer. VT_I1 is read unsigned, so 0xFF gives 255L. An empty or null BSTR gives
    // NA_character_, and any non-zero BOOL gives TRUE. DATE, I8, CY and ERROR give NULL.
    const scalar_case cases[] = {
        {"empty", scalar(VT_EMPTY, 0), "NULL"},
        {"null", scalar(VT_NULL, 0), "NULL"},
        {"I2 sign-extended", scalar(VT_I2, 0xFFFF), "-1L"},
        {"UI2 zero-extended", scalar(VT_UI2, 0xFFFF), "65535L"},
        {"I4", scalar(VT_I4, 42), "42L"},
        {"I4 NA pattern", scalar(VT_I4, 0x80000000), "NA_integer_"},
        {"UI4 as signed", scalar(VT_UI4, 0xFFFFFFFF), "-1L"},
        {"INT", scalar(VT_INT, 7), "7L"},
        {"UINT", scalar(VT_UINT, 0xFFFFFFFE), "-2L"},
        {"I1 read unsigned", scalar(VT_I1, 0xFF), "255L"},
        {"UI1", scalar(VT_UI1, 200), "200L"},
        {"R4 widened", real4(1.5f), "1.5"},
        {"R8", r8(-0.25), "-0.25"},
        {"BSTR", bstr_variant(u"caf\u00e9"), "'caf\\u00e9'"},
        {"empty BSTR", bstr_variant(u""), "NA_character_"},
        {"null BSTR", scalar(VT_BSTR, 0), "NA_character_"},
        {"BOOL true", boolean(VARIANT_TRUE), "TRUE"},
        {"BOOL any non-zero", boolean(1), "TRUE"},
        {"BOOL false", boolean(VARIANT_FALSE), "FALSE"},
        {"DATE has no R form", scalar(VT_DATE, 0), "NULL"},
        {"I8 has no R form", scalar(VT_I8, 5), "NULL"},
        {"CY has no R form", scalar(VT_CY, 5), "NULL"},
        {"ERROR has no R form", scalar(VT_ERROR, 5), "NULL"},
    };
    for (const scalar_case& c : cases) {
        variant_holder v(c.value);
        EXPECT_TRUE(r_equals(variant_to_r(v.value), c.expected)) << c.what;
    }
}

// A file that was never written reads as an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(variant_to_r_test, only_unknown_leaves_a_trace_in_the_debug_output)
{
    const std::string sink = ::testing::TempDir() + "variant_debug_output.txt";
    // Removing the sink first means that only this test's output is read. DATE gives NULL with
    // nothing written, while VT_UNKNOWN leaves the one skip line.
    std::remove(sink.c_str());
    setenv("WINC_DEBUG_OUTPUT", sink.c_str(), 1);

    variant_holder date(scalar(VT_DATE, 0));
    EXPECT_EQ(variant_to_r(date.value), R_NilValue);
    EXPECT_EQ(read_file(sink), "");

    VARIANT unknown{};
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = nullptr;
    EXPECT_EQ(variant_to_r(unknown), R_NilValue);
    EXPECT_EQ(read_file(sink), "***** skip VARIANT(VT_UNKNOWN)");
}

struct array_case {
    const char* what;
    VARIANT value;
    const char* expected;
};

TEST_F(variant_to_r_test, arrays_by_element_type)
{
    // The element type decides the R type, just as for scalars. INT32_MIN in an I4 array gives NA,
    // an empty BSTR gives NA, and a BOOL of 2 gives TRUE. A VARIANT array becomes a list in which
    // VT_EMPTY is NULL, an empty array gives a zero-length vector, and a DATE array gives NULL.
    // The last case is a zero-initialised VARIANT.
    const array_case cases[] = {
        {"I2", array_variant(VT_I2, array_of<SHORT>(VT_I2, {-1, 2})), "c(-1L, 2L)"},
        {"UI2", array_variant(VT_UI2, array_of<USHORT>(VT_UI2, {65535})), "65535L"},
        {"I4", array_variant(VT_I4, array_of<LONG>(VT_I4, {1, INT32_MIN})), "c(1L, NA)"},
        {"UI4", array_variant(VT_UI4, array_of<ULONG>(VT_UI4, {0xFFFFFFFF})), "-1L"},
        {"I1 unsigned", array_variant(VT_I1, array_of<CHAR>(VT_I1, {-1})), "255L"},
        {"UI1", array_variant(VT_UI1, array_of<BYTE>(VT_UI1, {0, 255})), "c(0L, 255L)"},
        {"R4", array_variant(VT_R4, array_of<FLOAT>(VT_R4, {1.5f, 2.5f})), "c(1.5, 2.5)"},
        {"R8", array_variant(VT_R8, array_of<DOUBLE>(VT_R8, {0.5})), "0.5"},
        {"BSTR", array_variant(VT_BSTR, bstr_array({u"a", u""})), "c('a', NA)"},
        {"BOOL", array_variant(VT_BOOL, array_of<VARIANT_BOOL>(VT_BOOL, {VARIANT_TRUE, 0, 2})), "c(TRUE, FALSE, TRUE)"},
        {"VARIANT", array_variant(VT_VARIANT, variant_array({i4(1), bstr_variant(u"x"), VARIANT{}})),
         "list(1L, 'x', NULL)"},
        {"empty VARIANT", array_variant(VT_VARIANT, variant_array({})), "list()"},
        {"empty R8", array_variant(VT_R8, array_of<DOUBLE>(VT_R8, {})), "numeric(0)"},
        {"no R form", array_variant(VT_DATE, array_of<DATE>(VT_DATE, {1.0})), "NULL"},
        {"VT_SAFEARRAY", VARIANT{}, "NULL"},
    };
    for (const array_case& c : cases) {
        variant_holder v(c.value);
        EXPECT_TRUE(r_equals(variant_to_r(v.value), c.expected)) << c.what;
    }
}

TEST_F(variant_to_r_test, safearray_type_carries_an_array)
{
    // With vt set to VT_SAFEARRAY, the array is read by its own element type. No holder owns it,
    // so it is destroyed by hand, and S_OK there also shows no lock was left.
    SAFEARRAY* array = array_of<LONG>(VT_I4, {3, 4});
    VARIANT v{};
    v.vt = VT_SAFEARRAY;
    v.parray = array;
    EXPECT_TRUE(r_equals(variant_to_r(v), "c(3L, 4L)"));
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST_F(variant_to_r_test, named_forms)
{
    // Names and values of equal length give a named atomic vector or a named list. Different
    // lengths give an unnamed list of the two arrays. Two null arrays give NULL, and two empty
    // arrays give an empty list with empty names. A named form nested inside the values is
    // converted too.
    const array_case cases[] = {
        {"named atomic", named_form(bstr_array({u"a", u"b"}), VT_R8, array_of<DOUBLE>(VT_R8, {1, 2})),
         "c(a = 1, b = 2)"},
        {"named list",
         named_form(bstr_array({u"n", u"s"}), VT_VARIANT, variant_array({i4(3), bstr_variant(u"t")})),
         "list(n = 3L, s = 't')"},
        {"lengths differ: unnamed list",
         named_form(bstr_array({u"a", u"b"}), VT_R8, array_of<DOUBLE>(VT_R8, {1, 2, 3})),
         "list(c('a', 'b'), c(1, 2, 3))"},
        {"both arrays absent", named_form(nullptr, VT_VARIANT, nullptr), "NULL"},
        {"both arrays empty", named_form(bstr_array({}), VT_VARIANT, variant_array({})),
         "structure(list(), names = character(0))"},
        {"nested",
         named_form(bstr_array({u"inner"}), VT_VARIANT,
                    variant_array({named_form(bstr_array({u"x"}), VT_I4, array_of<LONG>(VT_I4, {9}))})),
         "list(inner = c(x = 9L))"},
    };
    for (const array_case& c : cases) {
        variant_holder v(c.value);
        SEXP r = variant_to_r(v.value);
        EXPECT_TRUE(r_equals(r, c.expected)) << c.what;
    }
}

TEST_F(variant_to_r_test, arrays_are_unlocked_after_reading)
{
    // Both the outer array and the inner array it contains must be back to zero locks. Clearing v
    // then frees both of them.
    SAFEARRAY* inner = array_of<LONG>(VT_I4, {1});
    SAFEARRAY* outer = variant_array({array_variant(VT_I4, inner)});
    VARIANT v = array_variant(VT_VARIANT, outer);
    EXPECT_TRUE(r_equals(variant_to_r(v), "list(1L)"));
    EXPECT_EQ(outer->cLocks, 0u);
    EXPECT_EQ(inner->cLocks, 0u);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST_F(variant_to_r_test, element_table_as_a_function)
{
    const std::pair<VARTYPE, SEXPTYPE> cases[] = {
        {VT_I2, INTSXP},   {VT_I4, INTSXP},   {VT_I1, INTSXP},    {VT_UI1, INTSXP},  {VT_UI2, INTSXP},
        {VT_UI4, INTSXP},  {VT_R4, REALSXP},  {VT_R8, REALSXP},   {VT_BSTR, STRSXP}, {VT_BOOL, LGLSXP},
        {VT_VARIANT, VECSXP}, {VT_DATE, NILSXP}, {VT_I8, NILSXP}, {VT_UNKNOWN, NILSXP},
    };
    // variant_type_to_sexptype gives the R vector type used for an array's element type, and
    // NILSXP for types with no R form.
    for (const auto& [vt, type] : cases) EXPECT_EQ(variant_type_to_sexptype(vt), type) << vt;
}

} // namespace
} // namespace tess::r::testing
