/*
 * Tests propvariant_to_r on every PROPVARIANT form that the dataset routines receive. Scalars
 * become length-one vectors, and typed vectors become R vectors of the matching type. Variant
 * vectors become lists, converted element by element. Empty or null text becomes NA, and a type
 * with no R form becomes NULL. The local pv_* helpers build scalar values, and the loops hand each
 * one to a pv_holder for the conversion.
 */
#include "r_expect.h"
#include "value_builders.h"
#include "r/variant_to_r.h"

#include <limits>

namespace tess::r::testing {
namespace {

class propvariant_to_r_test : public embedded_r_test {};

// what labels a failing case; expected is R code that r_equals compares against.
struct pv_case {
    const char* what;
    PROPVARIANT value;
    const char* expected;
};

PROPVARIANT pv_i4(LONG v)
{
    PROPVARIANT pv{};
    pv.vt = VT_I4;
    pv.lVal = v;
    return pv;
}

PROPVARIANT pv_r8(double v)
{
    PROPVARIANT pv{};
    pv.vt = VT_R8;
    pv.dblVal = v;
    return pv;
}

PROPVARIANT pv_bstr(const char16_t* text)
{
    PROPVARIANT pv{};
    pv.vt = VT_BSTR;
    // A null text stays a null BSTR instead of an allocated empty one.
    pv.bstrVal = text ? SysAllocString(text) : nullptr;
    return pv;
}

PROPVARIANT pv_wstr(const char16_t* text)
{
    PROPVARIANT pv{};
    pv.vt = VT_LPWSTR;
    // A null text stays a null pointer, which the cases expect as NA.
    pv.pwszVal = text ? task_wide_text(text) : nullptr;
    return pv;
}

TEST_F(propvariant_to_r_test, every_form)
{
    // INT32_MIN is R's integer NA, so it reads back as NA. Empty strings give NA in every text
    // form. VT_I8 and an empty PROPVARIANT both have no R form and give NULL.
    const pv_case cases[] = {
        {"I4", pv_i4(5), "5L"},
        {"R8", pv_r8(2.5), "2.5"},
        {"BSTR", pv_bstr(u"\u00e9t\u00e9"), "'\\u00e9t\\u00e9'"},
        {"empty BSTR", pv_bstr(u""), "NA_character_"},
        {"LPWSTR", pv_wstr(u"w"), "'w'"},
        {"null LPWSTR", pv_wstr(nullptr), "NA_character_"},
        {"LPSTR as UTF-8", pv_cstr("caf\xc3\xa9"), "'caf\\u00e9'"},
        {"empty LPSTR", pv_cstr(""), "NA_character_"},
        {"I4 vector", pv_ints({1, INT32_MIN, 3}), "c(1L, NA, 3L)"},
        {"R8 vector", pv_reals({0.5, 1e300}), "c(0.5, 1e300)"},
        {"BSTR vector", pv_bstrs({u"a", nullptr, u""}), "c('a', NA, NA)"},
        {"LPWSTR vector", pv_wcstrs({u"x", nullptr}), "c('x', NA)"},
        {"LPSTR vector", pv_cstrs({"p", nullptr, ""}), "c('p', NA, NA)"},
        {"bytes", pv_bytes({0, 1, 255}), "as.raw(c(0, 1, 255))"},
        {"VARIANT vector", pv_list({pv_i4(1), pv_null(), pv_reals({})}), "list(1L, NULL, numeric(0))"},
        {"empty vectors", pv_list({pv_ints({}), pv_bstrs({}), pv_bytes({})}), "list(integer(0), character(0), raw(0))"},
        {"nested VARIANT vectors", pv_list({pv_list({pv_bstr(u"deep")})}), "list(list('deep'))"},
        {"null", pv_null(), "NULL"},
        {"no R form", PROPVARIANT{}, "NULL"},
        {"I8 has no R form", [] { PROPVARIANT pv{}; pv.vt = VT_I8; return pv; }(), "NULL"},
    };
    for (const pv_case& c : cases) {
        pv_holder pv(c.value);
        EXPECT_TRUE(r_equals(propvariant_to_r(pv.value), c.expected)) << c.what;
    }
}

TEST_F(propvariant_to_r_test, missing_reals_keep_their_bits)
{
    // R's NA and the plain NaN of missing coordinates stay told apart.
    pv_holder pv(pv_reals({R_NaReal, std::numeric_limits<double>::quiet_NaN()}));
    SEXP r = propvariant_to_r(pv.value);
    ASSERT_EQ(TYPEOF(r), REALSXP);
    EXPECT_TRUE(R_IsNA(REAL(r)[0]));
    EXPECT_FALSE(R_IsNA(REAL(r)[1]));
    EXPECT_TRUE(ISNAN(REAL(r)[1]));
}

// The column shapes of a selection, as the host-access library writes them,
// converted as the dataset routines convert them: data, then part names as
// names.
SEXP column_to_r(const PROPVARIANT& data, const PROPVARIANT& part_names)
{
    protect_counter protect;
    // The value stays protected while the part names are converted, since that conversion
    // allocates.
    SEXP value = protect.protect(propvariant_to_r(data));
    // An empty part-names PROPVARIANT means an unnamed column.
    if (part_names.vt != VT_EMPTY) Rf_setAttrib(value, R_NamesSymbol, propvariant_to_r(part_names));
    return value;
}

TEST_F(propvariant_to_r_test, column_shapes)
{
    struct column_case {
        const char* what;
        PROPVARIANT data;
        PROPVARIANT part_names;
        const char* expected;
    };
    // Date seconds stay plain numbers here. In the first test of the columns file, the POSIXct
    // classes came from columns_to_r_list, not from this conversion. A null in a WKB or JSON list
    // becomes NULL, and a column with no rows still keeps its part names.
    const column_case cases[] = {
        {"integer", pv_ints({7, INT32_MIN}), PROPVARIANT{}, "c(7L, NA)"},
        {"double", pv_reals({1.25, R_NaReal}), PROPVARIANT{}, "c(1.25, NA)"},
        {"date seconds", pv_reals({0, 86400}), PROPVARIANT{}, "c(0, 86400)"},
        {"string", pv_bstrs({u"Main St", nullptr, u""}), PROPVARIANT{}, "c('Main St', NA, NA)"},
        {"points", pv_list({pv_reals({1, 2}), pv_reals({3, 4})}), pv_cstrs({"x", "y"}),
         "list(x = c(1, 2), y = c(3, 4))"},
        {"points with z and m", pv_list({pv_reals({1}), pv_reals({2}), pv_reals({3}), pv_reals({4})}),
         pv_cstrs({"x", "y", "z", "m"}), "list(x = 1, y = 2, z = 3, m = 4)"},
        {"shape buffers", pv_list({pv_list({pv_bytes({1, 0, 0, 0}), pv_null()})}), pv_cstrs({"shape_buffer"}),
         "list(shape_buffer = list(as.raw(c(1, 0, 0, 0)), NULL))"},
        {"WKB", pv_list({pv_bytes({1, 1, 0, 0, 0}), pv_null()}), PROPVARIANT{}, "list(as.raw(c(1, 1, 0, 0, 0)), NULL)"},
        {"JSON", pv_list({pv_cstr("{\"x\":1}"), pv_null()}), PROPVARIANT{}, "list('{\"x\":1}', NULL)"},
        {"no rows", pv_list({pv_reals({}), pv_reals({})}), pv_cstrs({"x", "y"}), "list(x = numeric(0), y = numeric(0))"},
    };
    for (const column_case& c : cases) {
        pv_holder data(c.data);
        pv_holder names(c.part_names);
        EXPECT_TRUE(r_equals(column_to_r(data.value, names.value), c.expected)) << c.what;
    }
}

TEST_F(propvariant_to_r_test, attribute_values_convert_one_by_one)
{
    // A geometry column's spatial reference attributes: WKT text and WKID.
    pv_holder values(pv_list({pv_bstr(u"GEOGCS[\"WGS 84\"]"), pv_i4(4326)}));
    // The WKT text and the WKID have different types, so they become a list, not an atomic vector.
    SEXP r = propvariant_to_r(values.value);
    EXPECT_TRUE(r_equals(r, "list('GEOGCS[\"WGS 84\"]', 4326L)"));
}

} // namespace
} // namespace tess::r::testing
