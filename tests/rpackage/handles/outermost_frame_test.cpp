// Standalone R: a reported error is an R error with the reported text, raised
// by the routine's entry only once everything below it has been destroyed.
#include "embedded_r.h"
#include "dispatch/error_reporting.h"
#include "dispatch/host_thread.h"
#include "handles/routine_thunk.h"
#include "entry/routines.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::r::testing {
namespace {

int destroyed = 0;

struct counts_destruction {
    ~counts_destruction() { ++destroyed; }
};

SEXP reports(SEXP text)
{
    counts_destruction live;
    std::string copy = CHAR(STRING_ELT(text, 0));
    return report_error(copy.c_str(), R_NilValue);
}

SEXP answers(SEXP x) { return x; }

using reports_thunk = routine_thunk<&reports>;

TEST_F(embedded_r_test, before_binding_every_guarded_routine_fails_the_same_way)
{
    EXPECT_EQ(r_error_message([] { routine_thunk<&answers>::entry(R_NilValue); }),
              "Could not bind to a valid Tessellon installation");
    EXPECT_EQ(r_error_message([] { routine_thunk<&routines::dataset_create>::entry(R_NilValue); }),
              "Could not bind to a valid Tessellon installation");
}

TEST_F(embedded_r_test, a_reported_error_is_raised_after_the_implementation_is_gone)
{
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    // Format directives in the text are data, not directives.
    for (const char* text : {"dataset not found", "100% of %s %d %n done"}) {
        SEXP arg = eval_r(std::string("text <- '") + text + "'");
        destroyed = 0;
        EXPECT_EQ(r_error_message([arg] { reports_thunk::entry(arg); }), text);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_TRUE(r_identical(eval_r("exists('.tess_err')"), eval_r("FALSE")));
}

TEST_F(embedded_r_test, on_the_host_thread_a_guarded_routine_returns_what_its_implementation_returns)
{
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    SEXP x = eval_r("x <- c(a = 1)");
    EXPECT_EQ(routine_thunk<&answers>::entry(x), x);
}

} // namespace
} // namespace tess::r::testing
