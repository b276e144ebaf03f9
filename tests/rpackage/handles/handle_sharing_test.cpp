// The create_from routines: a new handle for the object that shares the
// source's dataset, which lives until the last sharer lets go of it.
#include "handle_fixture.h"

#include <utility>
#include <vector>

namespace tess::r::testing {
namespace {

using create_from = SEXP (*)(SEXP, SEXP);

// The create_from routines under test; the name labels each run through SCOPED_TRACE.
const std::vector<std::pair<const char*, create_from>> sharing_routines = {
    {"table.create_from", routines::table_create_from},
    {"feature_class.create_from", routines::feature_class_create_from},
    {"container.create_from", routines::container_create_from},
    {"raster_dataset.create_from", routines::raster_dataset_create_from},
    {"raster_mosaic_dataset.create_from", routines::raster_mosaic_dataset_create_from},
};

TEST_F(handles, a_shared_dataset_outlives_its_source_and_goes_with_the_last_sharer)
{
    for (const auto& [name, routine] : sharing_routines) {
        SCOPED_TRACE(name);
        // The log is cleared on each pass because every pass reuses the names "ds" and "t".
        destroy_log().clear();
        SEXP ds = opened("ds", "ds");
        SEXP t = make("t");
        SEXP handle = routine(t, ds);
        ASSERT_EQ(TYPEOF(handle), EXTPTRSXP);
        EXPECT_EQ(handle_of(t), handle);
        // The sharer gets its own new handle, not the source's.
        EXPECT_NE(handle, handle_of(ds));

        routines::object_release_internals(ds);
        // Releasing the source does not destroy the dataset, since t still shares it, and t can
        // still ask it questions.
        EXPECT_EQ(destroyed("ds"), 0);
        EXPECT_TRUE(r_identical(routines::dataset_is_table(t), eval_r("TRUE")));

        // Collection of the sharer, through its own class's finalizer.
        const int token = watch_collection(handle);
        eval_r("rm(t)");
        ASSERT_TRUE(collected(token));
        // Collecting t drops the last share, so the dataset is destroyed once.
        EXPECT_EQ(destroyed("ds"), 1);
    }
}

TEST_F(handles, a_source_without_a_usable_handle_leaves_the_object_as_it_was)
{
    raster("r", "raster");
    SEXP released = opened("released", "gone");
    routines::object_release_internals(released);
    eval_r("plain <- list()");
    for (const auto& [name, routine] : sharing_routines) {
        SCOPED_TRACE(name);
        SEXP t = opened("t", "own");
        SEXP own = handle_of(t);
        // Sources without a usable handle: NULL, a plain list, a released object and a raster.
        for (const char* source : {"NULL", "plain", "released", "r"}) {
            // The raster routines do accept a raster source, so that pair is skipped.
            if (std::string(source) == "r" && std::string(name).starts_with("raster"))
                continue;  // a raster source is the raster routines' own case
            SCOPED_TRACE(source);
            EXPECT_TRUE(is_null(routine(t, eval_r(source))));
            // A failed share must leave t's own handle in place.
            EXPECT_EQ(handle_of(t), own);
        }
    }
}

TEST_F(handles, the_object_may_share_from_itself)
{
    SEXP ds = opened("ds", "ds");
    // ds shares from itself: its handle is replaced, the old one can be collected, and the dataset
    // lives on through the share.
    routines::table_create_from(ds, ds);
    R_gc();
    EXPECT_EQ(destroyed("ds"), 0);
    EXPECT_TRUE(r_identical(routines::dataset_is_table(ds), eval_r("TRUE")));
    routines::object_release_internals(ds);
    R_gc();
    // After the release, the next collection destroys the dataset, once.
    EXPECT_EQ(destroyed("ds"), 1);
}

TEST_F(handles, a_raster_never_committed_gives_a_dataset_object_without_a_dataset)
{
    SEXP r = raster("r", "raster");
    for (auto routine : {routines::raster_dataset_create_from, routines::raster_mosaic_dataset_create_from}) {
        SEXP rd = make("rd");
        // A raster never committed still gives a handle, but its wrapper holds no dataset, so the
        // getters return NULL.
        ASSERT_EQ(TYPEOF(routine(rd, r)), EXTPTRSXP);
        ASSERT_NE(dataset_wrapper_of(rd), nullptr);
        EXPECT_TRUE(is_null(routines::dataset_is_table(rd)));
        EXPECT_TRUE(is_null(routines::dataset_props(rd)));
    }
}

TEST_F(handles, a_committed_raster_shares_the_dataset_of_its_commit)
{
    SEXP r = raster("r", "raster", "committed");
    SEXP m = make("m");
    ASSERT_EQ(TYPEOF(routines::raster_mosaic_dataset_create_from(m, r)), EXTPTRSXP);
    routines::object_release_internals(r);
    // Releasing the raster destroys only the raster; the committed dataset lives on through m
    // until m is released.
    EXPECT_EQ(destroyed("raster"), 1);
    EXPECT_EQ(destroyed("committed"), 0);
    EXPECT_TRUE(r_identical(routines::dataset_is_table(m), eval_r("TRUE")));
    routines::object_release_internals(m);
    EXPECT_EQ(destroyed("committed"), 1);
}

TEST_F(handles, a_raster_source_whose_handle_was_cleared_gives_null)
{
    raster("r", "raster", "committed");
    // b holds the same raster handle; releasing r clears it for both.
    eval_r("b <- structure(list(), .ptr = r@.ptr)");
    routines::object_release_internals(get("r"));
    SEXP rd = opened("rd", "own");
    SEXP own = handle_of(rd);
    // b's handle was cleared when r was released, so both raster routines give NULL and leave rd's
    // own handle alone.
    EXPECT_TRUE(is_null(routines::raster_dataset_create_from(rd, get("b"))));
    EXPECT_TRUE(is_null(routines::raster_mosaic_dataset_create_from(rd, get("b"))));
    EXPECT_EQ(handle_of(rd), own);
}

} // namespace
} // namespace tess::r::testing
