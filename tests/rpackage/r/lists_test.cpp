/*
 * Tests r_list_builder, which grows an R list as values and names are appended, and r_list_reader,
 * which looks elements up by position or by name. The builder's capacity grows by a quarter plus
 * one. finish trims the list, and the list stays protected until the builder is destroyed. The
 * reader reads names when it is asked, so names set later are found. An out-of-range position, a
 * non-list input or an unknown name gives nullptr or -1.
 */
#include "r_expect.h"
#include "r/r_list_builder.h"
#include "r/r_list_reader.h"
#include "r/r_makers.h"
#include "value_builders.h"

namespace tess::r::testing {
namespace {

class lists_test : public embedded_r_test {};

TEST_F(lists_test, a_builder_never_appended_to_keeps_one_element_unless_it_had_none)
{
    // Nothing appended: a builder made with room finishes as a list holding one NULL, and a
    // builder made with 0 finishes empty.
    r_list_builder with_room(44);
    EXPECT_TRUE(r_equals(with_room.finish(), "list(NULL)"));
    r_list_builder without_room(0);
    EXPECT_TRUE(r_equals(without_room.finish(), "list()"));
}

TEST_F(lists_test, growth_by_a_quarter_plus_one_keeps_every_element_and_name)
{
    r_list_builder builder(1);
    std::vector<size_t> capacities;
    for (int i = 0; i < 10; ++i) {
        // The name's temporary string ends with the statement, so append must take its text during
        // the call.
        builder.append(make_int(i), ("n" + std::to_string(i)).c_str());
        capacities.push_back(builder.capacity());
    }
    // New capacity is old + old / 4 + 1, taken when an append finds the list full: 1→2→3→4, then 4
    // + 1 + 1 = 6, 6 + 1 + 1 = 8, 8 + 2 + 1 = 11.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 3, 4, 6, 6, 8, 8, 11, 11}));
    EXPECT_TRUE(r_equals(builder.finish(), "stats::setNames(as.list(0:9), paste0('n', 0:9))"));
}

TEST_F(lists_test, names_empty_text_is_na_and_variants_append_converted)
{
    r_list_builder builder(4);
    builder.append(make_int(1), "");
    variant_holder v(bstr_variant(u"value"));
    // The variant is converted to an R value, and the UTF-16 name to UTF-8; the empty name before
    // it became NA.
    builder.append_variant(v.value, u"caf\u00e9");
    EXPECT_TRUE(r_equals(builder.finish(), "stats::setNames(list(1L, 'value'), c(NA, 'caf\\u00e9'))"));
}

TEST_F(lists_test, the_builder_holds_its_list_until_it_goes)
{
    int token = 0;
    {
        r_list_builder builder(2);
        builder.append(make_int(5));
        SEXP list = builder.finish();
        // The token turns to collected only after the builder's scope ends, although finish has
        // already returned the list.
        token = watch_collection(list);
        EXPECT_FALSE(collected(token));
    }
    EXPECT_TRUE(collected(token));
}

TEST_F(lists_test, an_appended_value_survives_the_growth)
{
    r_list_builder builder(0);
    // Each append grows the list while the new value is not yet stored.
    for (int i = 0; i < 50; ++i) builder.append(make_strings(std::vector<std::string>(100, "x")));
    protect_counter protect;
    SEXP list = protect.protect(builder.finish());
    // Forces a collection, so a value lost during growth would show as a broken last element.
    R_gc();
    ASSERT_EQ(XLENGTH(list), 50);
    EXPECT_TRUE(r_equals(VECTOR_ELT(list, 49), "rep('x', 100)"));
}

TEST_F(lists_test, reader_by_position_and_by_name)
{
    protect_counter protect;
    SEXP list = protect.protect(eval_r("list(a = 1, b = 'x', a = 3)"));
    r_list_reader reader(list);
    EXPECT_TRUE(r_equals(reader.element(1), "'x'"));
    // Positions past the end, and negative ones, give nullptr instead of an error.
    EXPECT_EQ(reader.element(3), nullptr);
    EXPECT_EQ(reader.element(-1), nullptr);
    // With two elements named a, the first match wins. Matching is case-sensitive, so "A" is not
    // found.
    EXPECT_EQ(reader.index_of("a"), 0);
    EXPECT_EQ(reader.index_of("A"), -1);
    EXPECT_EQ(reader.index_of("b"), 1);

    SEXP strings = protect.protect(eval_r("c('p', 'q')"));
    r_list_reader string_reader(strings);
    // On a character vector an element is its CHARSXP; on an integer vector, element gives
    // nullptr.
    EXPECT_EQ(TYPEOF(string_reader.element(1)), CHARSXP);
    r_list_reader number_reader(protect.protect(eval_r("1:3")));
    EXPECT_EQ(number_reader.element(0), nullptr);
}

TEST_F(lists_test, names_given_after_a_first_look_are_found)
{
    protect_counter protect;
    SEXP list = protect.protect(eval_r("list(1, 2)"));
    r_list_reader reader(list);
    EXPECT_EQ(reader.index_of("second"), -1);
    Rf_setAttrib(list, R_NamesSymbol, eval_r("c('first', 'second')"));
    // The names are read at lookup time, so names set after the reader was made are found.
    EXPECT_EQ(reader.index_of("second"), 1);
}

} // namespace
} // namespace tess::r::testing
