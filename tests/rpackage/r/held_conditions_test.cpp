// What R would jump with while C++ objects are alive (a warning meeting an
// exiting handler or options(warn = 2), an interrupt meeting R's evaluator)
// waits for the routine's outermost frame: every object of the call is gone
// first, and the warnings come in order, naming the user's call.
#include "precious_count.h"
#include "r_expect.h"
#include "handles/routine_thunk.h"
#include "r/r_protect.h"
#include "r/r_safely.h"
#include "r/r_warning.h"

#include <gtest/gtest.h>

extern "C" int R_interrupts_pending;

namespace tess::r::testing {
namespace {

int objects_destroyed = 0;
bool finished = false;

// What a routine holds while it warns: a C++ object and a preserved R value.
struct live_objects {
    preserved_sexp kept{Rf_ScalarInteger(1)};
    ~live_objects() { ++objects_destroyed; }
};

SEXP warns_twice()
{
    live_objects live;
    raise_r_warning("first warning");
    raise_r_warning("second 100% %s");
    finished = true;
    return Rf_ScalarInteger(7);
}

SEXP warns_then_fails()
{
    live_objects live;
    raise_r_warning("careful");
    raise_r_error("failed");
}

// An interrupt that reaches R's evaluator while R code runs for the routine.
SEXP meets_an_interrupt()
{
    live_objects live;
    r_safely([] {
        R_interrupts_pending = 1;
        R_CheckUserInterrupt();
        return R_NilValue;
    });
    finished = true;
    return Rf_ScalarLogical(TRUE);
}

SEXP destroyed_so_far() { return Rf_ScalarInteger(objects_destroyed); }

class held_conditions : public embedded_r_test {
protected:
    void SetUp() override
    {
        define_entry(".warns", &direct_entry<&warns_twice>::entry);
        define_entry(".fails", &direct_entry<&warns_then_fails>::entry);
        define_entry(".interrupted", &direct_entry<&meets_an_interrupt>::entry);
        define_entry(".objects_destroyed", &direct_entry<&destroyed_so_far>::entry);
        eval_r("warns <- function() .Call(.warns); fails <- function() .Call(.fails)");
        // R keeps what its error catcher needs from its first use on.
        r_safely([] { return R_NilValue; });
        objects_destroyed = 0;
        finished = false;
        precious_before_ = precious_count();
    }

    // Every call leaves the objects it made objects_destroyed and R's precious list
    // as it found it.
    void expect_clean_exit(bool ran_to_the_end)
    {
        EXPECT_EQ(objects_destroyed, 1);
        EXPECT_EQ(finished, ran_to_the_end);
        EXPECT_EQ(precious_count(), precious_before_);
    }

    long precious_before_ = 0;
};

TEST_F(held_conditions, warnings_come_in_order_after_the_objects_are_gone_naming_the_users_call)
{
    SEXP seen = eval_r(R"(
        seen <- list()
        value <- withCallingHandlers(warns(), warning = function(w) {
          seen[[length(seen) + 1]] <<- list(conditionMessage(w), conditionCall(w), .Call(.objects_destroyed))
          invokeRestart("muffleWarning")
        })
        list(value, seen)
    )");
    EXPECT_TRUE(r_equals(seen, "list(7L, list(list('first warning', quote(warns()), 1L), "
                               "list('second 100% %s', quote(warns()), 1L)))"));
    expect_clean_exit(true);
}

TEST_F(held_conditions, an_exiting_handler_takes_the_first_warning_and_leaves_nothing_behind)
{
    EXPECT_TRUE(r_equals(eval_r("tryCatch(warns(), warning = function(w) conditionMessage(w))"), "'first warning'"));
    expect_clean_exit(true);
    // The second warning went with the first one's handler: the next call
    // raises its own two, no more.
    EXPECT_TRUE(r_equals(eval_r("n <- 0L; withCallingHandlers(warns(), warning = function(w) {"
                                " n <<- n + 1L; invokeRestart('muffleWarning') }); n"),
                         "2L"));
}

TEST_F(held_conditions, where_warnings_are_errors_the_call_ends_at_the_warning)
{
    SEXP message = eval_r(R"(
        old <- options(warn = 2)
        message <- tryCatch(warns(), error = function(e) conditionMessage(e))
        options(old)
        message
    )");
    EXPECT_TRUE(r_equals(message, "'(converted from warning) first warning'"));
    expect_clean_exit(false);
}

TEST_F(held_conditions, the_warnings_come_before_the_error)
{
    SEXP order = eval_r(R"(
        order <- character()
        withCallingHandlers(tryCatch(fails(), error = function(e) order <<- c(order, conditionMessage(e))),
                            warning = function(w) { order <<- c(order, conditionMessage(w))
                                                    invokeRestart("muffleWarning") })
        order
    )");
    EXPECT_TRUE(r_equals(order, "c('careful', 'failed')"));
    expect_clean_exit(false);
}

TEST_F(held_conditions, an_interrupt_waits_for_the_outermost_frame)
{
    EXPECT_TRUE(r_equals(eval_r("tryCatch(.Call(.interrupted), interrupt = function(i) 'interrupted')"),
                         "'interrupted'"));
    expect_clean_exit(true);
    EXPECT_EQ(R_interrupts_pending, 0);
}

} // namespace
} // namespace tess::r::testing
