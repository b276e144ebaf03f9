// Handles are used only as what they are: a raster handed to a dataset
// routine, a dataset to a raster routine, or a pointer that is not ours
// counts as no handle, and nothing behind it is called.
#include "handle_fixture.h"
#include "handles/method_forwarders.h"

namespace tess::r::testing {
namespace {

// Shared state recorded by dataset_method and raster_method; SetUp clears it so each test counts
// only its own calls.
int dataset_calls = 0;
int raster_calls = 0;
object_wrapper* seen_dataset = nullptr;
SEXP seen_args[2] = {nullptr, nullptr};

// Records which wrapper and which two arguments the forwarder handed over, and returns 1L so the
// test can tell the result came back unchanged.
SEXP dataset_method(object_wrapper& wrapper, SEXP a, SEXP b)
{
    ++dataset_calls;
    seen_dataset = &wrapper;
    seen_args[0] = a;
    seen_args[1] = b;
    return Rf_ScalarInteger(1);
}

// Returns 2L, which tells its result apart from dataset_method's 1L.
SEXP raster_method(raster_wrapper&)
{
    ++raster_calls;
    return Rf_ScalarInteger(2);
}

// Each test counts the calls it made itself.
class forwarders : public handles {
protected:
    void SetUp() override
    {
        handles::SetUp();
        // The counters are cleared after the base SetUp has run, so nothing the base does is
        // counted.
        dataset_calls = 0;
        raster_calls = 0;
        seen_dataset = nullptr;
        seen_args[0] = seen_args[1] = nullptr;
    }
};

using getter = SEXP (*)(SEXP);

// Every dataset getter; the tests loop over all of them to check that a wrong or foreign handle
// reaches none of them.
const getter dataset_getters[] = {
    routines::dataset_extent, routines::dataset_sr,         routines::dataset_props,
    routines::dataset_metadata, routines::table_fields,     routines::feature_class_shape_info,
    routines::dataset_is_table, routines::dataset_is_feature_class,
};

TEST_F(forwarders, forwarders_pass_the_wrapper_and_the_arguments_in_order)
{
    SEXP ds = opened("ds", "ds");
    SEXP a = eval_r("a_arg <- 'a'");
    SEXP b = eval_r("b_arg <- 2");
    // The forwarder resolves ds's handle to its wrapper and passes a and b on in that order,
    // returning the method's value as it is.
    EXPECT_TRUE(r_identical(forward_to_dataset(ds, dataset_method, a, b), eval_r("1L")));
    EXPECT_EQ(seen_dataset, dataset_wrapper_of(ds));
    EXPECT_EQ(seen_args[0], a);
    EXPECT_EQ(seen_args[1], b);

    // An empty wrapper is still a wrapper: dataset.open fills it.
    SEXP empty = make("empty");
    routines::dataset_create(empty);
    // A created wrapper with no dataset yet is still forwarded, so dataset_calls reaches 2.
    EXPECT_FALSE(is_null(forward_to_dataset(empty, dataset_method, a, b)));
    EXPECT_EQ(dataset_calls, 2);

    SEXP r = raster("r", "raster");
    EXPECT_TRUE(r_identical(forward_to_raster(r, raster_method), eval_r("2L")));
    EXPECT_EQ(raster_calls, 1);
}

TEST_F(forwarders, a_raster_handle_is_no_handle_to_the_dataset_routines)
{
    // Even a raster that holds a committed dataset is not taken as a dataset handle: every getter
    // gives NULL.
    SEXP r = raster("r", "raster", "committed");
    for (getter g : dataset_getters)
        EXPECT_TRUE(is_null(g(r)));
    EXPECT_TRUE(is_null(forward_to_dataset(r, dataset_method, R_NilValue, R_NilValue)));
    EXPECT_EQ(dataset_calls, 0);
}

TEST_F(forwarders, a_dataset_handle_is_no_handle_to_the_raster_routines)
{
    SEXP ds = opened("ds", "ds");
    EXPECT_TRUE(is_null(forward_to_raster(ds, raster_method)));
    // raster_begin also rejects a dataset handle and calls nothing.
    EXPECT_TRUE(is_null(routines::raster_begin(ds, R_NilValue)));
    EXPECT_EQ(raster_calls, 0);
}

TEST_F(forwarders, raster_begin_looks_the_handle_up_and_does_nothing)
{
    SEXP r = raster("r", "raster");
    EXPECT_TRUE(is_null(routines::raster_begin(r, eval_r("1"))));
    // A valid raster handle gives NULL and destroys nothing.
    EXPECT_TRUE(destroy_log().empty());
}

TEST_F(forwarders, an_external_pointer_that_is_not_ours_is_no_handle)
{
    // The array is static, so its address stays fixed for the check that release leaves the
    // pointer's address alone.
    static double not_a_wrapper[8] = {};
    SEXP foreign = R_MakeExternalPtr(not_a_wrapper, R_NilValue, R_NilValue);
    // The second pointer carries the raster tag, to show that the tag alone does not make a
    // pointer a handle.
    SEXP foreign_raster = R_MakeExternalPtr(not_a_wrapper, raster_tag_symbol(), R_NilValue);
    for (SEXP pointer : {foreign, foreign_raster}) {
        SEXP x = make("x");
        // The foreign pointer is put where the object keeps its handle, so every lookup meets it.
        store_handle(x, pointer);
        EXPECT_EQ(wrapper_of(x), nullptr);
        for (getter g : dataset_getters)
            EXPECT_TRUE(is_null(g(x)));
        EXPECT_TRUE(is_null(forward_to_dataset(x, dataset_method, R_NilValue, R_NilValue)));
        EXPECT_TRUE(is_null(forward_to_raster(x, raster_method)));
        EXPECT_TRUE(is_null(routines::table_create_from(make("t"), x)));
        EXPECT_TRUE(is_null(routines::raster_dataset_create_from(make("t"), x)));
        // Released: the object forgets it, the foreign pointer is left alone.
        routines::object_release_internals(x);
        // Release clears the object's handle but does not clear the foreign pointer's address.
        EXPECT_EQ(R_ExternalPtrAddr(pointer), not_a_wrapper);
        EXPECT_TRUE(is_null(handle_of(x)));
    }
    EXPECT_EQ(dataset_calls + raster_calls, 0);
}

TEST_F(forwarders, the_getters_convert_what_the_dataset_answers)
{
    SEXP table = opened("table", "table");
    SEXP fc = opened("fc", "fc", false);
    // Each value is what the fixture's dataset answers for that question; dataset_sr converts to
    // NULL.
    const std::pair<getter, const char*> cases[] = {
        {routines::dataset_props, "4.5"},     {routines::dataset_metadata, "5.5"},
        {routines::feature_class_shape_info, "6.5"}, {routines::dataset_sr, "NULL"},
        {routines::dataset_extent, "8.5"},    {routines::table_fields, "9.5"},
        {routines::dataset_is_table, "TRUE"}, {routines::dataset_is_feature_class, "FALSE"},
    };
    for (const auto& [g, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(r_identical(g(table), eval_r(expected)));
    }
    // fc was opened with false, so it is a feature class and not a table.
    EXPECT_TRUE(r_identical(routines::dataset_is_table(fc), eval_r("FALSE")));
    EXPECT_TRUE(r_identical(routines::dataset_is_feature_class(fc), eval_r("TRUE")));
}

} // namespace
} // namespace tess::r::testing
