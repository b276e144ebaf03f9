// dataset.open, dataset.type and container.children against a recording
// host: what a failed open leaves, and the children grouped by type.
#include "routine_fixture.h"

#include <gtest/gtest.h>

namespace tess::r::testing {
namespace {

constexpr auto open = &routines::dataset_open;
constexpr auto type = &routines::dataset_type;
constexpr auto children = &routines::container_children;

using dataset_open = dataset_routines;

// A first open succeeds and gives the wrapper a type. The failing reopen reports the host's text,
// releases the first dataset once and leaves the wrapper with no type. Failing the same way again
// gives the routine's own text instead of the host's.
TEST_F(dataset_open, a_path_opens_into_the_wrapper_and_a_failed_reopen_leaves_it_empty)
{
    SEXP ds = make("ds");
    routines::dataset_create(ds);
    // The host double hands this dataset to the next open, and destroyed() later counts how often
    // it was released.
    host_.to_open = new recording_dataset("first");
    // Only the first element of a character path reaches the host, so 'ignored' is never opened.
    EXPECT_TRUE(r_equals(call<open>(ds, eval_r("c('data/x.gdb/roads', 'ignored')")), "TRUE"));
    EXPECT_EQ(host_.opened_paths.back(), u"data/x.gdb/roads") << "passed on as written";
    EXPECT_TRUE(r_equals(call<type>(ds), "'FeatureClass'"));

    host_.error_text = u"Dataset does not exist: nowhere";
    EXPECT_EQ(r_error_message([&] { call<open>(ds, eval_r("'nowhere'")); }), "Dataset does not exist: nowhere");
    EXPECT_EQ(destroyed("first"), 1);
    EXPECT_EQ(call<type>(ds), R_NilValue);
    EXPECT_EQ(r_error_message([&] { call<open>(ds, eval_r("'nowhere'")); }), "cannot open dataset");
}

// Values that are not a non-empty character vector all give "wrong path". Character values that
// cannot be read as text get a message naming the argument. None of them reaches the host.
TEST_F(dataset_open, a_path_that_is_not_text_is_refused_before_the_host_is_asked)
{
    SEXP ds = make("ds");
    routines::dataset_create(ds);
    for (const char* path : {"1", "NULL", "character(0)", "list('a')"})
        EXPECT_EQ(r_error_message([&] { call<open>(ds, eval_r(path)); }), "wrong path") << path;
    const struct {
        const char* path;
        const char* message;
    } unreadable[] = {
        {"NA_character_", "NA where a text is required, argument: path"},
        {"rawToChar(as.raw(c(0x62, 0xff)))", "a text that is not valid UTF-8, argument: path"},
        {"x <- '\\u00e9.gpkg'; Encoding(x) <- 'bytes'; x",
         "a string marked \"bytes\" where a text is required, argument: path"},
    };
    for (const auto& u : unreadable)
        EXPECT_EQ(r_error_message([&] { call<open>(ds, eval_r(u.path)); }), u.message) << u.path;
    EXPECT_TRUE(host_.opened_paths.empty());
}

// A raster object is no dataset handle: open, type and children answer NULL instead of raising,
// and the prepared dataset is never opened.
TEST_F(dataset_open, a_raster_object_is_no_dataset_to_open_into)
{
    raster("r", "raster");
    host_.to_open = new recording_dataset("unused");
    EXPECT_EQ(call<open>(eval_r("r"), eval_r("'x.gdb'")), R_NilValue);
    EXPECT_EQ(call<type>(eval_r("r")), R_NilValue);
    EXPECT_EQ(call<children>(eval_r("r")), R_NilValue);
    EXPECT_TRUE(host_.opened_paths.empty());
}

TEST_F(dataset_open, a_dataset_without_a_type_name_is_not_a_dataset)
{
    recording_dataset& dataset = opened_recording("ds");
    // With a null type name, type raises instead of answering NULL.
    dataset.type = nullptr;
    EXPECT_EQ(r_error_message([] { call<type>(eval_r("ds")); }), "not a dataset");
}

TEST_F(dataset_open, children_are_grouped_by_type_in_the_order_the_types_first_appear)
{
    recording_dataset& dataset = opened_recording("ws");
    // Traced: roads and wells go under FeatureClass; owners and the empty name go under Table, the
    // empty name becoming NA; network alone goes under FeatureDataset. The list keeps the order in
    // which each type first appears.
    dataset.listed = {{u"roads", u"owners", u"wells", u"", u"network"},
                      {"FeatureClass", "Table", "FeatureClass", "Table", "FeatureDataset"}};
    EXPECT_TRUE(r_equals(call<children>(eval_r("ws")),
                         "list(FeatureClass = c('roads', 'wells'), Table = c('owners', NA), "
                         "FeatureDataset = 'network')"));
    // An empty listing gives an empty list, not NULL.
    dataset.listed = {};
    EXPECT_TRUE(r_equals(call<children>(eval_r("ws")), "list()"));
}

} // namespace
} // namespace tess::r::testing
