// A guarded call made on a thread that is not the host thread: it runs on the
// host thread while the caller waits, and errors reported there reach R as
// .tess_err. Here R runs on the main thread, which plays the R thread, and a
// second thread plays the host.
#include "dispatch/call_dispatcher.h"
#include "embedded_r.h"
#include "dispatch/error_reporting.h"
#include "host_pump.h"
#include "dispatch/host_thread.h"
#include "dispatch/r_stack_bounds.h"
#include "entry/library_state.h"
#include "r/r_error.h"
#include "r/r_protect.h"

#include <gtest/gtest.h>

#define R_INTERFACE_PTRS 1
#include <Rinterface.h>

#include <future>
#include <stdexcept>
#include <thread>

// Exported by R, declared only in a header meant for graphics devices.
extern "C" int R_interrupts_pending;

namespace tess::r::testing {
namespace {

DWORD ran_on = 0;

SEXP increment(SEXP x)
{
    ran_on = GetCurrentThreadId();
    return Rf_ScalarInteger(INTEGER(x)[0] + 1);
}

SEXP two_errors()
{
    report_error("first", R_NilValue);
    return report_error("second", Rf_ScalarLogical(TRUE));
}

SEXP quiet() { return Rf_ScalarInteger(7); }

SEXP throws() { throw std::runtime_error("thrown on the host thread"); }

SEXP raises_r_error()
{
    Rf_error("%s", "raised on the host thread");
    return R_NilValue;
}

SEXP warns()
{
    Rf_warning("%s", "warned on the host thread");
    return Rf_ScalarInteger(1);
}

// A routine's entry, as the registered ones are: what the host thread held
// is raised in this frame, on the R thread.
SEXP warns_through_hand_off()
{
    return r_entry([] {
        packed_call p = packed_call::of(warns);
        return guarded_call(&p);
    });
}

SEXP interrupted()
{
    R_interrupts_pending = 1;
    // Held off here: R would jump from the host thread to the R thread's
    // top level.
    R_CheckUserInterrupt();
    return Rf_ScalarInteger(2);
}

SEXP interrupted_through_hand_off()
{
    return r_entry([] {
        packed_call p = packed_call::of(interrupted);
        return guarded_call(&p);
    });
}

// R's event check asks the host for a break; here it breaks only once the
// host thread has run the call, so only a check after the hand-off counts.
bool host_ran = false;

SEXP runs_on_the_host()
{
    host_ran = true;
    return Rf_ScalarInteger(3);
}

SEXP runs_on_the_host_through_hand_off()
{
    return r_entry([] {
        packed_call p = packed_call::of(runs_on_the_host);
        return guarded_call(&p);
    });
}

void break_once_the_host_ran()
{
    if (host_ran) R_interrupts_pending = 1;
}

SEXP recurse()
{
    protect_counter protect;
    SEXP call = protect.protect(Rf_lang2(Rf_install("f"), protect.protect(Rf_ScalarReal(1))));
    Rf_eval(call, R_GlobalEnv);
    return Rf_ScalarLogical(TRUE);
}

// A host thread that serves routine calls until the R thread asks for input.
class hand_off : public embedded_r_test {
protected:
    void SetUp() override
    {
        std::promise<void> bound;
        host_ = std::thread([&bound] {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            bind_host_thread(GetCurrentThreadId());
            bound.set_value();
            queue_message unserved;
            pump_host_queue(unserved);
        });
        bound.get_future().wait();
    }
    void TearDown() override
    {
        queue_message done = queue_message::input_request(u"> ");
        call_dispatcher::instance().to_host.push(done);
        host_.join();
    }

    static SEXP call(SEXP (*f)())
    {
        packed_call p = packed_call::of(f);
        return guarded_call(&p);
    }

    std::thread host_;
};

TEST_F(hand_off, the_call_runs_on_the_host_thread_and_its_result_comes_back_unpreserved)
{
    protect_counter protect;
    SEXP arg = protect.protect(Rf_ScalarInteger(41));
    packed_call p = packed_call::of(increment, arg);
    SEXP result = guarded_call(&p);
    ASSERT_EQ(TYPEOF(result), INTSXP);
    EXPECT_EQ(INTEGER(result)[0], 42);
    EXPECT_EQ(ran_on, host_thread());
    EXPECT_NE(ran_on, GetCurrentThreadId());
    // Nothing holds the result once it is returned.
    const int token = watch_collection(result);
    EXPECT_TRUE(collected(token));
}

TEST_F(hand_off, texts_reported_in_process_arrive_together_in_tess_err)
{
    in_process = true;
    eval_r("gctorture(TRUE)");
    SEXP result = call(two_errors);
    eval_r("gctorture(FALSE)");
    // The result survived the allocations that defined .tess_err.
    EXPECT_TRUE(r_identical(result, eval_r("TRUE")));
    EXPECT_TRUE(r_identical(eval_r(".tess_err"), eval_r("'first\\nsecond'")));
    EXPECT_TRUE(call_dispatcher::instance().pending_error.empty());

    // A call without error leaves the last text where it was.
    EXPECT_TRUE(r_identical(call(quiet), eval_r("7L")));
    EXPECT_TRUE(r_identical(eval_r(".tess_err"), eval_r("'first\\nsecond'")));
}

TEST_F(hand_off, text_reported_outside_a_hand_off_waits_for_the_next_one)
{
    in_process = true;
    EXPECT_EQ(report_error("reported on the R thread", R_NilValue), R_NilValue);
    EXPECT_TRUE(r_identical(eval_r("exists('.tess_err')"), eval_r("FALSE")));
    call(quiet);
    EXPECT_TRUE(r_identical(eval_r(".tess_err"), eval_r("'reported on the R thread'")));
}

TEST_F(hand_off, nothing_thrown_or_raised_on_the_host_thread_leaves_it)
{
    in_process = true;
    EXPECT_EQ(call(throws), R_NilValue);
    EXPECT_TRUE(r_identical(eval_r(".tess_err"), eval_r("'thrown on the host thread'")));
    EXPECT_EQ(call(raises_r_error), R_NilValue);
    SEXP text = eval_r(".tess_err");
    ASSERT_EQ(TYPEOF(text), STRSXP);
    EXPECT_NE(std::string(CHAR(STRING_ELT(text, 0))).find("raised on the host thread"), std::string::npos);
    // The host thread serves on.
    EXPECT_TRUE(r_identical(call(quiet), eval_r("7L")));
}

// A warning raised on the host thread reaches the handlers of the calling
// code on the R thread, a calling one (a command's) as an exiting one, whose
// jump from the host thread would land on another thread's stack.
TEST_F(hand_off, a_warning_on_the_host_thread_reaches_the_handlers_of_the_calling_code)
{
    in_process = true;
    define_entry("warns_through_hand_off", warns_through_hand_off);
    EXPECT_TRUE(r_identical(eval_r("withCallingHandlers(.Call(warns_through_hand_off), warning = function(w) {\n"
                                   "  seen <<- conditionMessage(w); invokeRestart('muffleWarning') })"),
                            eval_r("1L")));
    EXPECT_TRUE(r_identical(eval_r("seen"), eval_r("'warned on the host thread'")));
    EXPECT_TRUE(r_identical(eval_r("tryCatch(.Call(warns_through_hand_off), warning = conditionMessage)"),
                            eval_r("'warned on the host thread'")));
    EXPECT_TRUE(r_identical(call(quiet), eval_r("7L")));
}

// An interrupt met on the host thread stays pending there and is R's
// interrupt on the R thread, when the routine returns.
TEST_F(hand_off, an_interrupt_on_the_host_thread_is_served_on_the_r_thread)
{
    in_process = true;
    define_entry("interrupted_through_hand_off", interrupted_through_hand_off);
    EXPECT_TRUE(r_identical(eval_r("tryCatch(.Call(interrupted_through_hand_off), interrupt = function(e) 'taken')"),
                            eval_r("'taken'")));
    EXPECT_EQ(R_interrupts_pending, 0);
    EXPECT_TRUE(r_identical(call(quiet), eval_r("7L")));
}

// R's evaluator looks for a break once every thousand steps, on one count
// that R work on the host thread advances too and may use up: the routine
// that handed its call off looks itself when it returns.
TEST_F(hand_off, r_looks_for_a_break_as_a_handed_off_routine_returns)
{
    in_process = true;
    define_entry("runs_on_the_host_through_hand_off", runs_on_the_host_through_hand_off);
    void (*const saved)() = ptr_R_ProcessEvents;
    ptr_R_ProcessEvents = break_once_the_host_ran;
    host_ran = false;
    SEXP answer = eval_r("tryCatch(.Call(runs_on_the_host_through_hand_off), interrupt = function(e) 'taken')");
    ptr_R_ProcessEvents = saved;
    EXPECT_TRUE(host_ran);
    EXPECT_TRUE(r_identical(answer, eval_r("'taken'")));
    EXPECT_EQ(R_interrupts_pending, 0);
}

// With the stack bounds following the baton, R measures the host thread's
// own stack there: a recursion too deep for it is R's C-stack error, caught
// on that thread, and both threads go on.
TEST_F(hand_off, a_recursion_too_deep_for_the_host_thread_is_an_r_error_there)
{
    in_process = true;
    let_r_stack_bounds_follow_the_baton();
    adopt_r_stack_bounds();
    eval_r("options(expressions = 500000); f <- function(n) sapply(1, function(i) f(n + 1))");
    EXPECT_EQ(call(recurse), R_NilValue);
    SEXP text = eval_r(".tess_err");
    ASSERT_EQ(TYPEOF(text), STRSXP);
    EXPECT_NE(std::string(CHAR(STRING_ELT(text, 0))).find("C stack usage"), std::string::npos)
        << CHAR(STRING_ELT(text, 0));
    EXPECT_TRUE(r_identical(call(quiet), eval_r("7L")));
}

} // namespace
} // namespace tess::r::testing
