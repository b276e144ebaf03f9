// Texts tess_write cannot read: NA where a text is required, a string marked
// "bytes", bytes that are not valid UTF-8. In an argument they end the call
// before anything is created; in a value they end it at that row, and the
// rows before it stay.
#include "write_fixture.h"

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

// Each case puts an unreadable text into one argument: the path, a name in data or shape_info, a
// shape_info entry or a coords element. The message must locate it, down to the element number or
// entry name. create_calls staying at zero shows the check runs before the host is asked to create
// anything.
TEST_F(tess_write_test, an_argument_text_that_cannot_be_read_creates_nothing)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"write(path = NA_character_, data = list(a = 1L))", "NA where a text is required, argument: path"},
        {"write(path = rawToChar(as.raw(c(0x62, 0xff, 0xfe, 0x2e, 0x67, 0x70, 0x6b, 0x67))), data = list(a = 1L))",
         "a text that is not valid UTF-8, argument: path"},
        {"write(path = { p <- '/data/\\u00e9.gpkg/t'; Encoding(p) <- 'bytes'; p }, data = list(a = 1L))",
         "a string marked \"bytes\" where a text is required, argument: path"},
        {"write(data = structure(list(1L, 2L), names = c('a', rawToChar(as.raw(0xff)))))",
         "a text that is not valid UTF-8, argument: data, names, element 2"},
        {"write(coords = cbind(1, 2), shape_info = structure(list('Point', 1L), names = c('type', "
         "rawToChar(as.raw(0xfe)))))",
         "a text that is not valid UTF-8, argument: shape_info, names, element 2"},
        {"write(coords = cbind(1, 2), shape_info = list(type = NA_character_))",
         "NA where a text is required, argument: shape_info, entry 'type'"},
        {"write(coords = cbind(1, 2), shape_info = c(type = 'Point', WKT = rawToChar(as.raw(c(0x47, 0xff)))))",
         "a text that is not valid UTF-8, argument: shape_info, entry 'WKT'"},
        {"write(data = list(x = 1, y = 2), coords = c('x', NA), shape_info = list(type = 'Point'))",
         "NA where a text is required, argument: coords, element 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.call).error, c.error) << c.call;
        EXPECT_EQ(host_.create_calls, 0) << c.call;
    }
}

// In each case the third row of label cannot be read. Rows one and two are stored, the error names
// row 3, and the writer is destroyed once. In the factor case, rows 1, 2 and 4 use the first level
// and row 3 uses the second, so the bad level surfaces only at row 3 and row 2 reads 'a'.
TEST_F(tess_write_test, a_value_that_cannot_be_read_ends_the_write_at_its_row_and_keeps_the_rows_before)
{
    const struct {
        const char* column;
        const char* error;
        // second_row is row 2 as stored, which differs between the cases.
        const char* second_row;
    } cases[] = {
        {"c('a', 'b', rawToChar(as.raw(c(0xff, 0xfe))), 'd')", "a text that is not valid UTF-8, column 'label', row 3",
         "I4:2|BSTR:b|"},
        {"{ x <- c('a', 'b', '\\u00e9', 'd'); Encoding(x) <- 'bytes'; x }",
         "a string marked \"bytes\" where a text is required, column 'label', row 3", "I4:2|BSTR:b|"},
        // A level is refused where a row uses it.
        {"structure(c(1L, 1L, 2L, 1L), levels = c('a', rawToChar(as.raw(0xff))), class = 'factor')",
         "a text that is not valid UTF-8, column 'label', row 3", "I4:2|BSTR:a|"},
    };
    for (const auto& c : cases) {
        // A fresh writer for each case, so stored() and destroyed count only this case.
        host_.writer = recording_writer{};
        const write_outcome out = run(std::string("write(data = list(n = 1:4, label = ") + c.column + "))");
        EXPECT_EQ(out.error, c.error) << c.column;
        // Only two rows are stored: the failure at row 3 ends the write, and the readable row 4 is
        // never written.
        EXPECT_THAT(stored(), ElementsAre("I4:1|BSTR:a|", c.second_row)) << c.column;
        EXPECT_EQ(host_.writer.destroyed, 1) << c.column;
    }
}

// Texts marked latin1 and UTF-8 store the same characters, and NA stores NULL in both the
// character and the factor column. The unused factor's unreadable second level is used by no row
// (its third row is NA), so it is never read and the write succeeds.
TEST_F(tess_write_test, texts_in_every_encoding_r_marks_are_written_as_their_characters)
{
    EXPECT_FALSE(run(R"(
        latin1 <- '\xe9t\xe9'; Encoding(latin1) <- 'latin1'
        utf8 <- enc2utf8('\u00e9t\u00e9')
        write(data = list(s = c(latin1, utf8, 'plain', NA),
                          f = factor(c(latin1, utf8, 'plain', NA)),
                          unused = structure(c(1L, 1L, NA, 1L), levels = c('a', rawToChar(as.raw(0xff))),
                                             class = 'factor')))
    )").error);
    EXPECT_THAT(stored(), ElementsAre("BSTR:\u00e9t\u00e9|BSTR:\u00e9t\u00e9|BSTR:a|", "BSTR:\u00e9t\u00e9|BSTR:\u00e9t\u00e9|BSTR:a|",
                                      "BSTR:plain|BSTR:plain|NULL|", "NULL|NULL|BSTR:a|"));
}

} // namespace
} // namespace tess::r::testing
