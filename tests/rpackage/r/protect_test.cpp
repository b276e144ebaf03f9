/*
 * Tests protect_counter, which protects values and unprotects them all when released or destroyed.
 * It also tests preserved_sexp, which holds one value until it is released, reassigned or moved
 * from. Each test uses a collection token to see whether the value has been freed. R_NilValue is
 * neither counted nor held.
 */
#include "r_expect.h"
#include "r/r_makers.h"
#include "r/r_protect.h"

namespace tess::r::testing {
namespace {

class protect_test : public embedded_r_test {};

TEST_F(protect_test, a_counter_protects_until_it_goes)
{
    int token = 0;
    {
        protect_counter protect;
        SEXP x = protect.protect(make_int(1));
        // R_NilValue comes back as it went in and does not add to the count.
        EXPECT_EQ(protect.protect(R_NilValue), R_NilValue);
        EXPECT_EQ(protect.count(), 1);
        token = watch_collection(x);
        EXPECT_FALSE(collected(token));
    }
    EXPECT_TRUE(collected(token));
}

TEST_F(protect_test, release_ends_the_protections_early)
{
    protect_counter protect;
    const int token = watch_collection(protect.protect(make_int(2)));
    protect.release();
    EXPECT_EQ(protect.count(), 0);
    EXPECT_TRUE(collected(token));
    // A second release, with nothing left protected, is allowed.
    protect.release();
}

TEST_F(protect_test, a_preserved_value_lives_across_calls_until_released)
{
    preserved_sexp held;
    SEXP x = make_int(3);
    held.assign(x);
    const int token = watch_collection(x);
    EXPECT_FALSE(collected(token));
    // Assigning the held value again must not hold it twice, or the single release below would
    // leave it alive.
    held.assign(x);  // the same value: nothing changes
    EXPECT_FALSE(collected(token));
    // release hands the value back, leaves R_NilValue, and the value can then be collected.
    EXPECT_EQ(held.release(), x);
    EXPECT_EQ(held.get(), R_NilValue);
    EXPECT_TRUE(collected(token));
}

TEST_F(protect_test, assigning_another_value_lets_go_of_the_old_one)
{
    preserved_sexp held(make_int(4));
    const int old_token = watch_collection(held.get());
    held.assign(make_int(5));
    EXPECT_TRUE(collected(old_token));
    const int new_token = watch_collection(held.get());
    preserved_sexp moved(std::move(held));
    // Moving leaves the source holding R_NilValue and the value still held by moved.
    EXPECT_EQ(held.get(), R_NilValue);
    EXPECT_FALSE(collected(new_token));
    // Assigning R_NilValue lets the held value go.
    moved.assign(R_NilValue);
    EXPECT_TRUE(collected(new_token));
}

} // namespace
} // namespace tess::r::testing
