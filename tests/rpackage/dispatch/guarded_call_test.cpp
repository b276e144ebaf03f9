// The guard in front of every guarded routine, and the packed call it runs.
// No R session here: nothing below reaches R.
#include "dispatch/host_thread.h"
#include "dispatch/packed_call.h"
#include "r/r_error.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tess::r {
namespace {

// Arguments that four received on its last call, in order, so a test can check that packed_call
// keeps their order.
std::vector<SEXP> seen;
// Counts every run of none or four, so a test can tell whether the guard or invoke reached the
// implementation at all.
int calls = 0;

// Turns an integer into a pointer-sized marker; here it is only compared and never read as an R
// object.
SEXP token(intptr_t n) { return reinterpret_cast<SEXP>(n); }

SEXP none()
{
    ++calls;
    return token(100);
}

SEXP four(SEXP a, SEXP b, SEXP c, SEXP d)
{
    ++calls;
    seen = {a, b, c, d};
    return token(104);
}

TEST(packed_call, passes_its_arguments_in_order_and_returns_the_result)
{
    packed_call zero = packed_call::of(none);
    EXPECT_EQ(zero.invoke(), token(100));
    packed_call all = packed_call::of(four, token(1), token(2), token(3), token(4));
    EXPECT_EQ(all.invoke(), token(104));
    EXPECT_EQ(seen, (std::vector<SEXP>{token(1), token(2), token(3), token(4)}));
    EXPECT_EQ(calls, 2);
}

TEST(packed_call, a_count_out_of_range_calls_nothing)
{
    // Both 5 and -1 lie outside the four arguments that were packed, so invoke must return
    // R_NilValue without calling four.
    for (int32_t count : {5, -1}) {
        packed_call p = packed_call::of(four, token(1), token(2), token(3), token(4));
        p.count = count;
        EXPECT_EQ(p.invoke(), R_NilValue);
    }
    EXPECT_EQ(calls, 0);
}

TEST(guarded_call, with_no_host_thread_bound_it_fails_and_calls_nothing)
{
    packed_call p = packed_call::of(none);
    try {
        guarded_call(&p);
        FAIL() << "no error";
    } catch (const r_error& e) {
        EXPECT_STREQ(e.what(), "Could not bind to a valid Tessellon installation");
    }
    EXPECT_EQ(calls, 0);
}

TEST(guarded_call, on_the_host_thread_the_implementation_runs_directly)
{
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    packed_call p = packed_call::of(none);
    EXPECT_EQ(guarded_call(&p), token(100));
    EXPECT_EQ(calls, 1);
}

TEST(host_thread, is_bound_once_and_stays_bound)
{
    EXPECT_EQ(host_thread(), 0u);
    EXPECT_FALSE(on_host_thread());
    // Zero is refused as a thread id, and the refusal leaves the thread free to be bound on the
    // next line.
    EXPECT_FALSE(bind_host_thread(0));
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    DWORD other = 0;
    bool bound_other = true;
    // While the first binding holds, a second thread's bind is refused and that thread is not the
    // host.
    std::thread([&] {
        other = GetCurrentThreadId();
        bound_other = bind_host_thread(other);
        EXPECT_FALSE(on_host_thread());
    }).join();
    EXPECT_FALSE(bound_other);
    EXPECT_EQ(host_thread(), GetCurrentThreadId());
    EXPECT_TRUE(on_host_thread());
}

} // namespace
} // namespace tess::r
