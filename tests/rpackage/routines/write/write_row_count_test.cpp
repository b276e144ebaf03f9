// How many rows tess_write writes: a data frame's own row count, never the
// internal length of one of its columns; a column that cannot give one value
// per row is refused before anything is created.
#include "write_fixture.h"

namespace tess::r::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

TEST_F(tess_write_test, a_data_frame_writes_its_own_row_count)
{
    // A POSIXlt value is a list of nine or more components: no field, one row.
    write_outcome out = run("d <- data.frame(a = 7L); d$when <- as.POSIXlt('2024-01-02 03:04:05', tz = 'UTC'); "
                            "write(data = d)");
    EXPECT_FALSE(out.error);
    EXPECT_THAT(out.warnings, Contains("unsupported data.field column type"));
    EXPECT_THAT(stored(), ElementsAre("I4:7|"));

    // Rows without columns.
    host_.writer = recording_writer{};
    EXPECT_FALSE(run("write(data = data.frame(a = 1:3)[, FALSE, drop = FALSE])").error);
    EXPECT_EQ(host_.writer.rows.size(), 3u);

    // The row count also sets what the shapes are compared with.
    host_.writer = recording_writer{};
    out = run("d <- data.frame(a = 1:2); d$when <- as.POSIXlt(c('2024-01-02', '2024-01-03'), tz = 'UTC'); "
              "write(data = d, coords = cbind(c(1, 2), c(3, 4)), shape_info = list(type = 'Point'))");
    EXPECT_FALSE(out.error);
    EXPECT_THAT(out.warnings, ElementsAre("unsupported data.field column type"));
    EXPECT_THAT(stored(), ElementsAre("I4:1|POINT(1 3 nan nan)", "I4:2|POINT(2 4 nan nan)"));
}

TEST_F(tess_write_test, a_column_of_another_length_is_refused_before_anything_is_created)
{
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"d <- data.frame(a = 1:3); d$m <- matrix(1:6, 3); write(data = d)", "column 'm' has 6 values for 3 rows"},
        {"write(data = structure(list(a = 1:3, b = c('x', 'y')), class = 'data.frame', row.names = 1:3))",
         "column 'b' has 2 values for 3 rows"},
        {"write(data = structure(list(a = 1:2), class = 'data.frame', row.names = c(NA, -4L)))",
         "column 'a' has 2 values for 4 rows"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code).error, c.error) << c.code;
        EXPECT_EQ(host_.create_calls, 0) << c.code;
    }
    // A one-column matrix has one value per row.
    EXPECT_FALSE(run("d <- data.frame(a = 1:2); d$m <- matrix(c(1.5, 2.5)); write(data = d)").error);
    EXPECT_THAT(stored(), ElementsAre("I4:1|R8:1.5|", "I4:2|R8:2.5|"));
}

TEST_F(tess_write_test, a_list_that_is_no_data_frame_writes_its_longest_column)
{
    EXPECT_FALSE(run("write(data = list(a = 1:3, b = 9L))").error);
    EXPECT_THAT(stored(), ElementsAre("I4:1|I4:9|", "I4:2|NULL|", "I4:3|NULL|"));
}

} // namespace
} // namespace tess::r::testing
