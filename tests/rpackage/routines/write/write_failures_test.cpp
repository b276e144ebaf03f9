// What the writer refuses ends tess_write with the host's text or the
// routine's own; rows stored before stay, and no row is stored with a shape
// that is not its own.
#include "write_fixture.h"

#include "precious_count.h"
#include "r_expect.h"
#include "r/r_safely.h"

namespace tess::r::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Three rows, each with a Polygon shape given by one raw element.
constexpr const char* three_polygons =
    "write(data = list(a = 1:3), coords = list(list(as.raw(1), as.raw(2), as.raw(3))), "
    "shape_info = list(type = 'Polygon'))";

// rows_kept follows where the refusal falls. A refused create stores nothing. A value or shape
// refused in row index 1 keeps one row. A store refused at row 2 keeps two. Rows lost at close
// still leave three recorded, but the call errors.
TEST_F(tess_write_test, a_refusal_ends_the_write_with_the_hosts_text_or_its_own)
{
    struct refusal {
        const char* name;
        void (*arrange)(recording_writer&);
        const char* own_text;
        size_t rows_kept;
    };
    const refusal cases[] = {
        {"create", [](recording_writer& w) { w.refuse_create = true; }, "unknown error", 0},
        {"value", [](recording_writer& w) { w.refuse_value_in_row = 1; }, "insert row value failed", 1},
        {"shape", [](recording_writer& w) { w.refuse_shape_in_row = 1; }, "insert row value failed", 1},
        {"store", [](recording_writer& w) { w.refuse_store_of_row = 2; }, "insert row failed", 2},
        {"flush at close", [](recording_writer& w) { w.lose_rows_at_close = true; }, "insert row failed", 3},
    };
    for (const refusal& c : cases) {
        for (const bool host_text : {false, true}) {
            host_.writer = recording_writer{};
            // The writer is given the host's error slot. With refusal_text set, the error carries
            // those words instead of the routine's own text.
            host_.writer.error_channel = &host_.error_text;
            c.arrange(host_.writer);
            if (host_text) host_.writer.refusal_text = u"the host's own words";
            const write_outcome out = run(three_polygons);
            EXPECT_EQ(out.error, host_text ? "the host's own words" : c.own_text) << c.name;
            EXPECT_EQ(host_.writer.rows.size(), c.rows_kept) << c.name;
            // On each refusal path the writer is destroyed exactly once.
            EXPECT_EQ(host_.writer.destroyed, 1) << c.name;
            EXPECT_EQ(host_.writer.destroy_flags, 1u) << c.name;
        }
    }
}

TEST_F(tess_write_test, a_refused_shape_is_not_stored_with_the_previous_rows_shape)
{
    host_.writer.refuse_shape_in_row = 1;
    EXPECT_EQ(run(three_polygons).error, "insert row value failed");
    // Only row 0 is stored with its own SHAPE(1). Row 1 is not stored, and close is never reached.
    EXPECT_THAT(stored(), ElementsAre("I4:1|SHAPE(1)"));
    EXPECT_THAT(host_.writer.calls, Not(Contains("close")));

    host_.writer = recording_writer{};
    // Refusing the shape of row 0 for a single point leaves nothing stored.
    host_.writer.refuse_shape_in_row = 0;
    EXPECT_EQ(run("write(coords = cbind(1, 2), shape_info = list(type = 'Point'))").error,
              "insert row value failed");
    EXPECT_TRUE(stored().empty());
}

TEST_F(tess_write_test, no_writer_from_create_table)
{
    // When create_table hands out no writer, the call ends with "unknown error".
    host_.hand_out_writer = false;
    EXPECT_EQ(run("write(data = list(a = 1L))").error, "unknown error");
}

TEST_F(tess_write_test, the_writers_warning_follows_the_rows_and_the_writer_still_closes)
{
    host_.writer.warning = "geometry is not valid, it may be necessary to use argument 'validate = TRUE' to "
                           "enforce topological consistency";
    const write_outcome out = run(three_polygons);
    EXPECT_FALSE(out.error);
    // The warning comes after all three rows, and close and destroy still follow.
    EXPECT_THAT(out.warnings, ElementsAre(host_.writer.warning));
    EXPECT_EQ(host_.writer.rows.size(), 3u);
    EXPECT_THAT(host_.writer.calls, ElementsAre("add_field", "create", "last_error", "close", "destroy"));

    // Where warnings are errors, the writer has closed before the error.
    host_.writer = recording_writer{};
    host_.writer.warning = "not simple";
    // Under warn = 2 the warning becomes an error. Even so, the rows are stored and the writer has
    // closed and been destroyed, as the call list shows. options(old) restores the previous
    // setting.
    eval_r("old <- options(warn = 2)");
    const write_outcome strict = run(three_polygons);
    eval_r("options(old)");
    EXPECT_EQ(strict.error, "(converted from warning) not simple");
    EXPECT_EQ(host_.writer.rows.size(), 3u);
    EXPECT_THAT(host_.writer.calls, ElementsAre("add_field", "create", "last_error", "close", "destroy"));
}

// An exiting handler used to jump out of the row loop from the first warning:
// the writer was neither closed nor destroyed, and what the call preserved
// stayed preserved.
TEST_F(tess_write_test, an_exiting_warning_handler_gets_the_warning_once_the_write_is_complete)
{
    r_safely([] { return R_NilValue; }); // R keeps its catcher from the first use on
    // The count taken before the call must match the one after, so everything the call preserved
    // has been released.
    const long precious = precious_count();
    SEXP outcome = eval_r(R"(
        f <- function() .Call(.tess_write, "/data/out.gpkg/t",
                              pairlist(simplify = FALSE, shape_info = list(type = "Point"),
                                       data = list(a = 1:3, z = as.raw(1:3)), coords = cbind(c(1, 2), c(3, 4)),
                                       overwrite = FALSE))
        call <- NULL
        message <- tryCatch(withCallingHandlers(f(), warning = function(w) call <<- conditionCall(w)),
                            warning = function(w) conditionMessage(w))
        list(message, call)
    )");
    // The exiting handler receives the length warning, and the calling handler saw it raised from
    // f(), the R function making the .Call.
    EXPECT_TRUE(r_equals(outcome, "list('length of shape != data.frame length', quote(f()))"));
    // All three rows are written and the writer is closed and destroyed before that handler runs.
    EXPECT_EQ(host_.writer.rows.size(), 3u);
    EXPECT_THAT(host_.writer.calls, ElementsAre("add_field", "create", "last_error", "close", "destroy"));
    EXPECT_EQ(precious_count(), precious);
}

TEST_F(tess_write_test, a_warning_that_options_turn_into_an_error_ends_the_call_cleanly)
{
    // No calling handler: R itself turns the warning into an error.
    SEXP message = eval_r(R"(
        options(warn = 2)
        message <- tryCatch(.Call(.tess_write, "/data/out.gpkg/t",
                                  pairlist(simplify = FALSE, shape_info = list(type = "Point"),
                                           data = list(a = 1:3), coords = cbind(1, 2), overwrite = FALSE)),
                            error = function(e) conditionMessage(e))
        options(warn = 0)
        message
    )");
    ASSERT_EQ(TYPEOF(message), STRSXP);
    // find is used because the converted error's message holds more than the warning text.
    EXPECT_NE(std::string(CHAR(STRING_ELT(message, 0))).find("length of shape != data.frame length"),
              std::string::npos);
    // Here the length warning ends the call before create_table, so nothing is created.
    EXPECT_EQ(host_.create_calls, 0);
}

} // namespace
} // namespace tess::r::testing
