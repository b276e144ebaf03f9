// Data-frame columns into fields: the reader each type gets, the field it
// asks for and the values it gives, row by row.
#include "routines/write/string_field_length.h"
#include "write_fixture.h"

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(tess_write_test, each_column_type_gets_its_field_and_its_values)
{
    const write_outcome out = run(R"(
        write(data = data.frame(
          i = c(7L, NA, -3L),
          d = c(1.5, NA, NaN),
          s = c("a", NA, "Z\u00fcrich \u6771\u4eac"),
          l = c(TRUE, NA, FALSE),
          day = as.Date(c("1970-01-02", NA, "1969-12-31")),
          when = as.POSIXct(c("1970-01-01 12:00:00", NA, "2024-02-29 23:59:59"), tz = "UTC"),
          f = factor(c("x", NA, "y")),
          stringsAsFactors = FALSE))
    )");
    EXPECT_FALSE(out.error);
    EXPECT_TRUE(out.warnings.empty());
    // A logical column becomes an Integer field holding BOOL values: -1 for TRUE and 0 for FALSE.
    // A Date becomes a Double day count, so 1970-01-02 is 1 and 1969-12-31 is -1. A POSIXct
    // becomes a Date field counted from 25569 at 1970-01-01, so noon is 25569.5. A factor writes
    // its level text.
    EXPECT_THAT(field_texts(), ElementsAre("i Integer 0", "d Double 0", "s String 0", "l Integer 0",
                                           "day Double 0", "when Date 0", "f String 0"));
    // 2024-02-29 23:59:59 UTC is day 45351 plus 86399 seconds.
    EXPECT_THAT(stored(), ElementsAre("I4:7|R8:1.5|BSTR:a|BOOL:-1|R8:1|DATE:25569.5|BSTR:x|",
                                      "NULL|NULL|NULL|NULL|NULL|NULL|NULL|",
                                      "I4:-3|NULL|BSTR:Z\u00fcrich \u6771\u4eac|BOOL:0|R8:-1|DATE:45351.99999|BSTR:y|"));
    EXPECT_EQ(host_.created_shape.geometry_spec, "");
}

TEST_F(tess_write_test, shorter_columns_give_nulls_past_their_end)
{
    EXPECT_FALSE(run("write(data = list(a = 1:3, b = 'x', n = NULL))").error);
    // A NULL column has no reader and no field.
    EXPECT_THAT(field_texts(), ElementsAre("a Integer 0", "b String 0"));
    // The one-element 'b' is not recycled: rows 2 and 3 get NULL past its end.
    EXPECT_THAT(stored(), ElementsAre("I4:1|BSTR:x|", "I4:2|NULL|", "I4:3|NULL|"));
}

TEST_F(tess_write_test, empty_texts_and_empty_levels)
{
    // A character element "" stays an (empty) text; an empty level is a
    // null text.
    EXPECT_FALSE(run("write(data = list(s = c('', 'b'), f = factor(c('', 'b'))))").error);
    // In row 1 the character "" is "BSTR:", while the factor's "" level is "BSTR:(null)".
    EXPECT_THAT(stored(), ElementsAre("BSTR:|BSTR:(null)|", "BSTR:b|BSTR:b|"));
}

TEST_F(tess_write_test, a_factor_code_outside_its_levels_writes_a_null)
{
    EXPECT_FALSE(run("write(data = list(f = structure(c(1L, 5L, 0L, -2L, NA), levels = 'a', class = 'factor')))")
                     .error);
    // Only code 1 names a level. Code 5 past the single level, 0, -2 and NA all write NULL.
    EXPECT_THAT(stored(), ElementsAre("BSTR:a|", "NULL|", "NULL|", "NULL|", "NULL|"));
}

TEST_F(tess_write_test, columns_without_a_reader_get_no_field_and_a_warning)
{
    const write_outcome out = run(R"(
        write(data = list(a = 1L, lt = structure(0, class = c("POSIXlt", "POSIXt")),
                          cx = complex(real = 1, imaginary = 1), r = as.raw(1), lst = list(1),
                          b = 2.5))
    )");
    EXPECT_FALSE(out.error);
    // There is one warning per column without a reader, in column order. POSIXlt has its own text,
    // while complex, raw and list share one.
    EXPECT_THAT(out.warnings,
                ElementsAre("POSIXlt type is not supported, coerce it to POSIXct", "unsupported data.field column type",
                            "unsupported data.field column type", "unsupported data.field column type",
                            "unsupported data.field column type"));
    EXPECT_THAT(field_texts(), ElementsAre("a Integer 0", "b Double 0"));
    EXPECT_THAT(stored(), ElementsAre("I4:1|R8:2.5|"));
}

TEST_F(tess_write_test, column_names_missing_or_na_and_the_shape_columns)
{
    // Both an empty name and an NA name fall back to "data". Without geometry, Shape_Area is an
    // ordinary field.
    EXPECT_FALSE(run("write(data = structure(list(1L, 2L, 3L), names = c('', NA, 'Shape_Area')))").error);
    // An NA name is no name, not the text "NA".
    EXPECT_THAT(field_texts(), ElementsAre("data Integer 0", "data Integer 0", "Shape_Area Integer 0"));

    host_.writer = recording_writer{};
    // With no names at all, each column is also named "data".
    EXPECT_FALSE(run("write(data = list(1L, 2.5))").error);
    EXPECT_THAT(field_texts(), ElementsAre("data Integer 0", "data Double 0"));

    // With geometry the host computes Shape_Area and Shape_Length itself.
    host_.writer = recording_writer{};
    EXPECT_FALSE(run("write(data = list(Shape_Area = 1, Shape_Length = 2, keep = 3), "
                     "coords = list(list(NULL)), shape_info = list(type = 'Polygon'))")
                     .error);
    // With Polygon geometry, Shape_Area and Shape_Length get no field; only keep does.
    EXPECT_THAT(field_texts(), ElementsAre("keep Double 0"));
}

TEST_F(tess_write_test, a_field_the_writer_refuses_gets_no_values)
{
    // refuse_add = 1 refuses the field at index 1, which is b. Its place shows "-", and c still
    // gets its value.
    host_.writer.refuse_add = 1;
    EXPECT_FALSE(run("write(data = list(a = 1L, b = 2L, c = 3L))").error);
    EXPECT_THAT(stored(), ElementsAre("I4:1|-|I4:3|"));
}

// Up to 255 bytes the length is 0. Past that it is the smallest power of two from 256 that holds
// the longest element: 256 gives 256, 257 and 300 give 512, and 1025 gives 2048. NA is skipped. A
// factor is measured by its levels, including an unused 600-byte one, which gives 1024. A
// non-character column gives 0.
TEST_F(tess_write_test, string_field_length_follows_the_longest_element_in_bytes)
{
    const struct {
        const char* column;
        int length;
    } cases[] = {
        {"NULL", 0},
        {"character(0)", 0},
        {"NA_character_", 0},
        {"strrep('a', 255)", 0},
        {"c(NA, strrep('a', 256))", 256},
        {"strrep('a', 257)", 512},
        {"c('x', strrep('a', 300), 'y')", 512},
        {"strrep('a', 1025)", 2048},
        // 128 two-byte characters are 256 bytes.
        {"strrep('\u00e9', 128)", 256},
        {"factor(c('x', 'x'), levels = c('x', strrep('b', 600)))", 1024},
        {"factor(strrep('b', 10))", 0},
        {"1:3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(string_field_length(eval_r(c.column)), c.length) << c.column;
}

} // namespace
} // namespace tess::r::testing
