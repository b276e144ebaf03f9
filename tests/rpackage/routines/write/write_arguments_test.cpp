// The path and the named arguments of tess_write, and an existing dataset at
// the path: each refusal comes before anything is created.
#include "write_fixture.h"

#include <unistd.h>

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

// The order of refusals runs as follows. path is checked for type, then for being empty. Then the
// named arguments simplify, overwrite and shape_info are checked for presence, in that order;
// simplify is missing even where overwrite is given. Then their types, then the data.
TEST_F(tess_write_test, arguments_it_refuses_create_nothing)
{
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {".run_write(1, pairlist())", "incorrect type, argument: path"},
        {".run_write(NULL, pairlist())", "incorrect type, argument: path"},
        {".run_write('', pairlist())", "incorrect argument: path"},
        {".run_write('/d/x.gpkg/t', pairlist(shape_info = NULL, data = NULL, coords = NULL, overwrite = FALSE))",
         "missing argument: simplify"},
        {".run_write('/d/x.gpkg/t', pairlist(simplify = TRUE, shape_info = NULL, data = NULL, coords = NULL))",
         "missing argument: overwrite"},
        {".run_write('/d/x.gpkg/t', pairlist(simplify = TRUE, data = NULL, coords = NULL, overwrite = TRUE))",
         "missing argument: shape_info"},
        {"write(simplify = 'yes')", "incorrect type, argument: simplify"},
        {"write(overwrite = logical(0))", "incorrect type, argument: overwrite"},
        {"write(overwrite = 1)", "incorrect type, argument: overwrite"},
        {"write(data = 1:3)", "unsupported datat type"},
        {"write(data = 'text')", "unsupported datat type"},
    };
    for (const auto& c : cases) {
        const write_outcome out = run(c.code);
        EXPECT_EQ(out.error, c.error) << c.code;
        // For every refused case the host's create count stays zero.
        EXPECT_EQ(host_.create_calls, 0) << c.code;
    }
}

TEST_F(tess_write_test, a_relative_path_is_made_absolute_and_simplify_is_validate)
{
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // NA counts as TRUE.
    EXPECT_FALSE(run("write(path = 'out.gpkg/t', data = data.frame(a = 1L), simplify = NA)").error);
    // 'out.gpkg/t' is joined to getcwd() with "/".
    EXPECT_EQ(utf8(host_.created_path), std::string(cwd) + "/out.gpkg/t");
    // A simplify of NA asks the host to validate. Without coords the geometry spec stays empty.
    EXPECT_TRUE(host_.created_validate);
    EXPECT_EQ(host_.created_shape.geometry_spec, "");

    // The arguments may also come as a list, and in any order.
    host_.writer = recording_writer{};
    // A list given in a different order is read by name, and simplify FALSE turns validation off.
    EXPECT_FALSE(run(".run_write('/d/x.gpkg/t', list(overwrite = FALSE, data = NULL, coords = NULL, "
                     "shape_info = NULL, simplify = FALSE))")
                     .error);
    EXPECT_FALSE(host_.created_validate);
}

TEST_F(tess_write_test, an_existing_dataset_is_kept_unless_overwrite_deletes_it)
{
    host_.exists = true;
    // Without overwrite, an existing dataset is refused before any delete or create.
    EXPECT_EQ(run("write(data = data.frame(a = 1L))").error, "dataset already exists");
    EXPECT_EQ(host_.delete_calls, 0);
    EXPECT_EQ(host_.create_calls, 0);

    host_.delete_succeeds = false;
    // A delete that fails ends the call after one delete attempt and before create.
    EXPECT_EQ(run("write(data = data.frame(a = 1L), overwrite = TRUE)").error,
              "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument");
    EXPECT_EQ(host_.delete_calls, 1);
    EXPECT_EQ(host_.create_calls, 0);

    host_.delete_succeeds = true;
    // overwrite = NA counts as TRUE. delete_calls is 2 because it adds to the failed attempt
    // above.
    EXPECT_FALSE(run("write(data = data.frame(a = 1L), overwrite = NA)").error);
    EXPECT_EQ(host_.delete_calls, 2);
    EXPECT_EQ(host_.create_calls, 1);
    EXPECT_THAT(stored(), ElementsAre("I4:1|"));
}

TEST_F(tess_write_test, a_writer_is_closed_and_destroyed_once_after_a_full_write)
{
    EXPECT_FALSE(run("write(data = data.frame(a = 1:2))").error);
    // The field is added before create, last_error is read after it, and close comes before
    // destroy.
    EXPECT_THAT(host_.writer.calls,
                ElementsAre("add_field", "create", "last_error", "close", "destroy"));
    EXPECT_EQ(host_.writer.destroy_flags, 1u);
}

} // namespace
} // namespace tess::r::testing
