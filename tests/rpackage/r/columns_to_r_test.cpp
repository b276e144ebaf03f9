// Column records into R columns: every kind with its missing values, names
// and attributes, the records freed as they are converted, and an R error
// part-way that loses nothing.
#include "r/column_records.h"
#include "r/columns_to_r.h"
#include "embedded_r.h"
#include "r/r_error.h"
#include "r_expect.h"
#include "record_builders.h"
#include "r/variant_to_r.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace tess::r::testing {
namespace {

using column_records = embedded_r_test;

// One record of each kind. columns_to_r_list takes the vector of pointers and sets each pointer it
// converts to null, which the loop at the end checks.
TEST_F(column_records, every_kind_becomes_its_r_column_and_every_record_is_freed)
{
    // An accented letter plus a character outside the basic plane, so the UTF-16 must join a
    // surrogate pair into one UTF-8 character.
    const char16_t* clef = u"\u00e9\U0001D11E";
    // INT_MIN is R's integer NA, and date reals gain the POSIXct classes. Both a null string and
    // an empty string become NA. A point column's part names become list names, and its attribute
    // values become attributes named by the texts that follow them.
    std::vector<column_record*> records = {
        make_record(u"id", column_kind::integer, pv_ints({1, INT_MIN, 3})),
        make_record(u"value", column_kind::real, pv_reals({1.5, NA_REAL})),
        make_record(u"day", column_kind::date, pv_reals({0, 86400.5})),
        make_record(u"name", column_kind::string, pv_bstrs({u"a", nullptr, u"", clef})),
        make_record(u"Shape", column_kind::point, pv_list({pv_reals({1, 2}), pv_reals({3, 4})}), pv_cstrs({"x", "y"}),
                    pv_list({pv_bstr(u"GEOGCS[\"WGS 84\"]"), pv_i4(4326)}), pv_cstrs({"WKT", "WKID"})),
        make_record(u"wkb", column_kind::polygon, pv_list({pv_bytes({1, 3}), pv_null()})),
        make_record(u"", column_kind::polyline, pv_list({pv_cstr("{\"paths\":[]}"), pv_null()})),
    };
    protect_counter protect;
    // Kept protected until protect goes, across the R evaluation that r_equals does.
    SEXP list = protect.protect(columns_to_r_list(records));
    // An empty column name is an NA name.
    EXPECT_TRUE(r_equals(list, R"(structure(list(
        c(1L, NA, 3L),
        c(1.5, NA),
        structure(c(0, 86400.5), class = c("POSIXt", "POSIXct")),
        c("a", NA, NA, "\u00e9\U0001D11E"),
        structure(list(x = c(1, 2), y = c(3, 4)), WKT = 'GEOGCS["WGS 84"]', WKID = 4326L),
        list(as.raw(c(1, 3)), NULL),
        list('{"paths":[]}', NULL)),
      names = c('id', 'value', 'day', 'name', 'Shape', 'wkb', NA)))"));
    // No pointer is left, so the caller must not free any record after a full conversion.
    for (column_record* record : records) EXPECT_EQ(record, nullptr);
}

TEST_F(column_records, zero_rows_give_zero_length_columns)
{
    std::vector<column_record*> records = {
        make_record(u"count", column_kind::integer, pv_ints({})),
        make_record(u"name", column_kind::string, pv_bstrs({})),
        make_record(u"Shape", column_kind::point, pv_list({pv_reals({}), pv_reals({})}), pv_cstrs({"x", "y"})),
    };
    protect_counter protect;
    SEXP list = protect.protect(columns_to_r_list(records));
    // A point column with no rows still carries its x and y names on empty numeric vectors.
    EXPECT_TRUE(r_equals(list, "list(count = integer(0), name = character(0), "
                               "Shape = list(x = numeric(0), y = numeric(0)))"));
}

TEST_F(column_records, texts_too_long_for_the_scratch_buffer_and_broken_utf16_convert)
{
    // 20000 two-byte characters. boundary is 16378 single units and then two surrogate pairs,
    // 16382 code units in all.
    const std::u16string long_text(20000, u'\u00e9');
    std::u16string boundary(16378, u'a');
    boundary += u"\U0001D11E\U0001D11E";
    // A high surrogate with no low one after it, and below a low surrogate with nothing before it.
    // The expected result shows both whole strings becoming '', not NA, unlike the empty text in
    // the first test.
    const char16_t lone_high[] = {u'a', 0xD834, u'b', 0};
    const char16_t lone_low[] = {0xDD1E, 0};
    PROPVARIANT texts = pv_bstrs({long_text.c_str(), boundary.c_str(), lone_high, lone_low});
    protect_counter protect;
    SEXP ours = protect.protect(propvariant_to_r(texts));
    EXPECT_TRUE(r_equals(ours, "c(strrep('\\u00e9', 20000), paste0(strrep('a', 16378), '\\U0001D11E\\U0001D11E'), '', '')"));
    // The PROPVARIANT built by pv_bstrs is owned by the test here, so it is cleared by hand.
    PropVariantClear(&texts);
}

TEST_F(column_records, an_r_error_part_way_is_thrown_and_the_records_not_converted_stay_owned)
{
    column_record_list records({
        make_record(u"first", column_kind::integer, pv_ints({1, 2, 3})),
        // R refuses dimensions that do not fit the vector.
        make_record(u"bad", column_kind::integer, pv_ints({1, 2, 3}), {}, pv_list({pv_i4(5)}), pv_cstrs({"dim"})),
        make_record(u"third", column_kind::integer, pv_ints({4})),
    });
    try {
        columns_to_r_list(records.records());
        ADD_FAILURE() << "no error";
    } catch (const r_error& e) {
        EXPECT_NE(std::string(e.what()).find("dims [product 5] do not match the length of object [3]"),
                  std::string::npos)
            << e.what();
    }
    // Only the first record was converted and nulled. The refused one and the one after it stay in
    // records for their owner.
    EXPECT_EQ(records.records()[0], nullptr);
    EXPECT_NE(records.records()[1], nullptr);
    EXPECT_NE(records.records()[2], nullptr);
    // R carries on as before.
    EXPECT_TRUE(r_equals(eval_r("1 + 1"), "2"));
}

} // namespace
} // namespace tess::r::testing
