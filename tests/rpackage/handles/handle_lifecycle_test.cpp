// Handles from creation to their end: stored where R keeps them, deleted
// exactly once by whichever comes first of release, collection and R's exit.
#include "handle_fixture.h"

namespace tess::r::testing {
namespace {

TEST_F(handles, dataset_create_puts_an_untagged_handle_into_the_slot_of_an_s4_object)
{
    SEXP a = make("a");
    SEXP handle = routines::dataset_create(a);
    ASSERT_EQ(TYPEOF(handle), EXTPTRSXP);
    // A dataset handle has a nil tag; a raster handle carries raster_tag_symbol.
    EXPECT_EQ(R_ExternalPtrTag(handle), R_NilValue);
    EXPECT_EQ(eval_r("a@.ptr"), handle);
    ASSERT_NE(dataset_wrapper_of(a), nullptr);
    // The wrapper exists but holds no dataset until the object is opened.
    EXPECT_EQ(dataset_wrapper_of(a)->dataset, nullptr);
    EXPECT_EQ(raster_wrapper_of(a), nullptr);
    // Created but never opened: the dataset routines find nothing to ask.
    EXPECT_TRUE(is_null(routines::dataset_is_table(a)));
}

TEST_F(handles, a_value_that_is_not_s4_carries_its_handle_as_an_attribute)
{
    eval_r("x <- list(1)");
    // A list is not S4, so the handle goes into its .ptr attribute instead of a slot.
    SEXP handle = routines::dataset_create(get("x"));
    ASSERT_EQ(TYPEOF(handle), EXTPTRSXP);
    EXPECT_EQ(eval_r("attr(x, '.ptr')"), handle);
    EXPECT_NE(dataset_wrapper_of(get("x")), nullptr);
}

TEST_F(handles, values_that_cannot_carry_a_handle_get_none)
{
    // NULL and a symbol cannot hold the handle, so create gives NULL, and release of NULL does
    // nothing and gives NULL.
    EXPECT_TRUE(is_null(routines::dataset_create(R_NilValue)));
    EXPECT_TRUE(is_null(routines::dataset_create(eval_r("quote(x)"))));
    EXPECT_TRUE(is_null(routines::object_release_internals(R_NilValue)));
    EXPECT_EQ(wrapper_of(R_NilValue), nullptr);
}

TEST_F(handles, collecting_the_last_reference_destroys_the_dataset_exactly_once)
{
    SEXP a = opened("a", "ds");
    // The token follows the handle's own collection; rm drops the last reference to it.
    const int token = watch_collection(handle_of(a));
    eval_r("rm(a)");
    ASSERT_TRUE(collected(token));
    EXPECT_EQ(destroyed("ds"), 1);
    // A second collection must not destroy the dataset again.
    R_gc();
    EXPECT_EQ(destroyed("ds"), 1);
}

TEST_F(handles, exit_finalizers_delete_the_wrappers_still_held)
{
    SEXP a = opened("a", "ds");
    SEXP r = raster("r", "raster", "committed");
    // Exit finalizers delete every wrapper still held, and a raster's committed dataset with it.
    R_RunExitFinalizers();
    EXPECT_EQ(destroyed("ds"), 1);
    EXPECT_EQ(destroyed("raster"), 1);
    EXPECT_EQ(destroyed("committed"), 1);
    EXPECT_EQ(wrapper_of(a), nullptr);
    EXPECT_EQ(wrapper_of(r), nullptr);
}

TEST_F(handles, release_destroys_at_once_and_every_holder_of_the_handle_sees_it_gone)
{
    SEXP a = opened("a", "ds");
    // b holds the very same external pointer as a.
    eval_r("b <- structure(list(), .ptr = a@.ptr)");
    ASSERT_NE(dataset_wrapper_of(get("b")), nullptr);

    // Release deletes the dataset at once and clears the shared pointer, so b finds no wrapper
    // either.
    EXPECT_TRUE(is_null(routines::object_release_internals(a)));
    EXPECT_EQ(destroyed("ds"), 1);
    // The slot stays, holding NULL.
    EXPECT_TRUE(R_has_slot(a, ptr_symbol()));
    EXPECT_TRUE(is_null(eval_r("a@.ptr")));
    EXPECT_TRUE(is_null(routines::dataset_is_table(a)));
    EXPECT_EQ(wrapper_of(get("b")), nullptr);
    EXPECT_TRUE(is_null(routines::dataset_props(get("b"))));

    // Releasing again, through a or through b, is a no-op; b's attribute now reads NULL, and a
    // later collection destroys nothing more.
    routines::object_release_internals(a);
    routines::object_release_internals(get("b"));
    EXPECT_TRUE(is_null(eval_r("attr(b, '.ptr')")));
    R_gc();
    EXPECT_EQ(destroyed("ds"), 1);
}

TEST_F(handles, release_without_a_handle_changes_nothing)
{
    eval_r("x <- list(1)");
    // An S4 object whose class has no .ptr slot.
    eval_r("setClass('tess_other_object', representation(x = 'numeric')); o <- new('tess_other_object', x = 1)");
    EXPECT_TRUE(is_null(routines::object_release_internals(get("x"))));
    EXPECT_TRUE(is_null(routines::object_release_internals(get("o"))));
    EXPECT_TRUE(r_identical(get("x"), eval_r("list(1)")));
    EXPECT_TRUE(r_identical(get("o"), eval_r("new('tess_other_object', x = 1)")));
}

TEST_F(handles, a_raster_wrapper_lets_go_of_its_committed_dataset_before_the_raster)
{
    SEXP r = raster("r", "raster", "committed");
    routines::object_release_internals(r);
    // The committed dataset is destroyed first, then the raster.
    EXPECT_EQ(destroy_log(), (std::vector<std::string>{"committed", "raster"}));
}

} // namespace
} // namespace tess::r::testing
