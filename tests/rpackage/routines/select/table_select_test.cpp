// table.select: its argument checks in their order, the field list cleaned
// of case duplicates, the geometry format, the host's reason for an empty
// selection, and the columns as a named list.
#include "record_builders.h"
#include "routine_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess::r::testing {
namespace {

using table_select = dataset_routines;
// Pointer to the routine under test. It is passed to call<> as a template argument, so every test
// here reaches table_select the same way.
constexpr auto select = &routines::table_select;

// Both R expressions are kept protected while "t" is evaluated and the routine runs, so that
// evaluation cannot collect them before the call. The routine's result is returned as is.
SEXP select_with(const std::string& fields, const std::string& arguments)
{
    protect_counter protect;
    SEXP f = protect.protect(eval_r(fields));
    SEXP a = protect.protect(eval_r(arguments));
    return call<select>(eval_r("t"), f, a);
}

// The cases fix the order of the checks. A non-character fields fails first, and an empty one is
// "nothing to select". The fifth case has both where_clause and selected wrong but reports
// selected, so selected is checked before where_clause, where_clause before asWKB, and asWKB
// before dencify. A pairlist is accepted as the arguments container.
TEST_F(table_select, wrong_arguments_are_reported_in_order_and_nothing_is_selected)
{
    recording_dataset& dataset = opened_recording("t");
    const struct {
        const char* fields;
        const char* arguments;
        const char* message;
    } cases[] = {
        {"1", "list()", "'fields' should be string(s)"},
        {"NULL", "list()", "'fields' should be string(s)"},
        {"character(0)", "list()", "nothing to select"},
        {"'a'", "list(selected = 1)", "incorrect type, argument: selected"},
        {"'a'", "list(where_clause = 1, selected = logical(0))", "incorrect type, argument: selected"},
        {"'a'", "list(where_clause = 2, asWKB = 'yes')", "incorrect type, argument: where_clause"},
        {"'a'", "list(dencify = 1, asWKB = 'yes')", "'asWKB' argument is not logical"},
        {"'a'", "pairlist(dencify = 'no')", "'dencify' argument is not logical"},
    };
    for (const auto& c : cases) {
        // Streaming the arguments text makes a failing expectation name its case.
        EXPECT_EQ(r_error_message([&] { select_with(c.fields, c.arguments); }), c.message) << c.arguments;
    }
    // No refused call reached the dataset, so it recorded no select.
    EXPECT_TRUE(dataset.selects.empty());
}

// For fields the message gives the element's 1-based position ("element 2" for c('a', NA)), while
// where_clause and sr name only the argument. An sr given as a list still has its NA string found.
TEST_F(table_select, a_text_that_cannot_be_read_names_its_argument_and_nothing_is_selected)
{
    recording_dataset& dataset = opened_recording("t");
    const struct {
        const char* fields;
        const char* arguments;
        const char* message;
    } cases[] = {
        {"c('a', NA)", "list()", "NA where a text is required, argument: fields, element 2"},
        {"c('a', rawToChar(as.raw(0xff)))", "list()", "a text that is not valid UTF-8, argument: fields, element 2"},
        {"'a'", "list(where_clause = NA_character_)", "NA where a text is required, argument: where_clause"},
        {"'a'", "list(where_clause = c(rawToChar(as.raw(c(0x61, 0xfe))), 'b'))",
         "a text that is not valid UTF-8, argument: where_clause"},
        {"'a'", "list(sr = NA_character_)", "NA where a text is required, argument: sr"},
        {"'a'", "list(sr = list(NA_character_, 0L))", "NA where a text is required, argument: sr"},
        {"'a'", "list(where_clause = { x <- '\\u00e9'; Encoding(x) <- 'bytes'; x })",
         "a string marked \"bytes\" where a text is required, argument: where_clause"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r_error_message([&] { select_with(c.fields, c.arguments); }), c.message) << c.arguments;
    EXPECT_TRUE(dataset.selects.empty());
}

// Duplicates are dropped without regard to case, and the first spelling seen is kept. Of Name,
// NAME, id, Na, nA and ID, only Name, id and Na reach the dataset, in their first order.
TEST_F(table_select, defaults_and_duplicates_differing_in_case)
{
    recording_dataset& dataset = opened_recording("t");
    // A non-empty record list keeps the selection from counting as empty. A later test leaves it
    // unset and gets an error.
    dataset.records = [] { return std::vector<column_record*>{make_record(u"Name", column_kind::string, pv_bstrs({}))}; };
    // Text for asJson is ignored; an NA flag counts as TRUE.
    select_with("c('Name', 'NAME', 'id', 'Na', 'nA', 'ID')", "list(asJson = 'yes', selected = NA)");
    ASSERT_EQ(dataset.selects.size(), 1u);
    const recording_dataset::select_call& first = dataset.selects[0];
    EXPECT_EQ(first.fields, (std::vector<wide_string>{u"Name", u"id", u"Na"}));
    // Left unset, the where clause is empty, densify is on, the spatial reference has wkid 0 and
    // no text, and the geometry format is 0.
    EXPECT_EQ(first.where_clause, u"");
    EXPECT_TRUE(first.selected);
    EXPECT_TRUE(first.densify);
    EXPECT_EQ(first.sr.wkid, 0);
    EXPECT_EQ(first.sr.text, u"");
    EXPECT_EQ(first.geometry_format, 0);
}

TEST_F(table_select, arguments_reach_the_dataset_and_the_first_geometry_format_wins)
{
    recording_dataset& dataset = opened_recording("t");
    dataset.records = [] { return std::vector<column_record*>{make_record(u"id", column_kind::integer, pv_ints({}))}; };
    const struct {
        const char* arguments;
        int format;
    } formats[] = {
        {"list(asWKB = TRUE, asJson = TRUE, asJsonSR = TRUE)", 1},
        {"list(asWKB = FALSE, asJson = TRUE, asJsonSR = TRUE)", 2},
        {"list(asJsonSR = TRUE)", 3},
        {"list(asJson = FALSE, asJsonSR = 'yes')", 0},
    };
    // Worked through the table: asWKB TRUE gives 1 even with both JSON flags TRUE. A FALSE asWKB
    // falls through to asJson, giving 2. asJsonSR alone gives 3. asJson FALSE with a non-logical
    // asJsonSR leaves 0.
    for (const auto& f : formats) select_with("'id'", f.arguments);
    // An sr given as the number 4326 arrives as that wkid, and dencify FALSE turns densify off.
    select_with("'id'", "list(where_clause = \"count > 3\", selected = FALSE, sr = 4326, dencify = FALSE)");
    ASSERT_EQ(dataset.selects.size(), 5u);
    // Only the first four calls are compared with the format table; the fifth is checked on its
    // own below.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(dataset.selects[i].geometry_format, formats[i].format) << formats[i].arguments;
    const recording_dataset::select_call& last = dataset.selects[4];
    EXPECT_EQ(last.where_clause, u"count > 3");
    EXPECT_FALSE(last.selected);
    EXPECT_EQ(last.sr.wkid, 4326);
    EXPECT_FALSE(last.densify);
}

TEST_F(table_select, an_empty_selection_reports_the_hosts_reason_or_com_error)
{
    opened_recording("t");
    // When the host has error text, the empty selection reports it word for word.
    host_.error_text = u"An invalid SQL statement was used.";
    EXPECT_EQ(r_error_message([] { select_with("'id'", "list(where_clause = 'id >')"); }),
              "An invalid SQL statement was used.");
    // error_text is not reset here, yet this second empty selection reports "COM error". So the
    // host's text from the first call does not carry over.
    EXPECT_EQ(r_error_message([] { select_with("'missing'", "list()"); }), "COM error");
}

TEST_F(table_select, the_columns_come_back_named_in_record_order)
{
    recording_dataset& dataset = opened_recording("t");
    dataset.records = [] {
        return std::vector<column_record*>{
            make_record(u"id", column_kind::integer, pv_ints({7, 8})),
            make_record(u"when", column_kind::date, pv_reals({60, NA_REAL})),
        };
    };
    // A NULL arguments value is accepted. The list keeps record order, and the date column comes
    // back as POSIXct seconds with NA_REAL kept as NA.
    EXPECT_TRUE(r_equals(select_with("c('id', 'when')", "NULL"),
                         "list(id = c(7L, 8L), when = structure(c(60, NA), class = c('POSIXt', 'POSIXct')))"));
}

TEST_F(table_select, a_raster_or_an_empty_object_selects_nothing)
{
    raster("r", "raster");
    SEXP empty = make("e");
    routines::dataset_create(empty);
    // Neither object errors; each call returns R NULL.
    for (const char* name : {"r", "e"}) {
        protect_counter protect;
        SEXP fields = protect.protect(eval_r("'id'"));
        EXPECT_EQ(call<select>(eval_r(name), fields, R_NilValue), R_NilValue) << name;
    }
}

} // namespace
} // namespace tess::r::testing
