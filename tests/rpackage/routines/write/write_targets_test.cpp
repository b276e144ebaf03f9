// Where tess_write writes: the path as its own elements say, and what
// overwrite may delete there. Every refusal comes before anything is deleted
// or created.
#include "write_fixture.h"

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

// The ".." element drops the element before it, and the doubled slash counts as a single
// separator. So '/data/a.gpkg/../b.gpkg//t' reaches create_table as '/data/b.gpkg/t'.
TEST_F(tess_write_test, the_target_path_is_normalised_before_the_library_sees_it)
{
    EXPECT_FALSE(run("write(path = '/data/a.gpkg/../b.gpkg//t', data = data.frame(a = 1L))").error);
    EXPECT_EQ(utf8(host_.created_path), "/data/b.gpkg/t");
}

// Every case gives overwrite an existing target whose type it cannot replace, so the write stops
// at the type check and the message names what it found. The feature class case is refused because
// shape_info is NULL: the write would create a table, and a feature dataset holds none. An empty
// type string gives the "does not tell" message.
TEST_F(tess_write_test, overwrite_refuses_what_is_no_table_or_feature_class_and_deletes_nothing)
{
    // types maps each path to the type name the host reports for it; shape_info is R source
    // spliced into the call.
    const struct {
        const char* path;
        std::map<wide_string, std::string> types;
        const char* shape_info;
        const char* error;
    } cases[] = {
        {"/data/out.gpkg", {{u"/data/out.gpkg", "Container"}}, "NULL",
         "'/data/out.gpkg' is a Container, not a table or feature class: nothing was deleted"},
        {"/data/out.gdb", {{u"/data/out.gdb", "Container"}}, "list(type = 'Point')",
         "'/data/out.gdb' is a Container, not a table or feature class: nothing was deleted"},
        {"/data/out.gdb/fds", {{u"/data/out.gdb/fds", "FeatureDataset"}}, "list(type = 'Point')",
         "'/data/out.gdb/fds' is a FeatureDataset, not a table or feature class: nothing was deleted"},
        {"/data/dem.tif", {{u"/data/dem.tif", "RasterDataset"}}, "NULL",
         "'/data/dem.tif' is a RasterDataset, not a table or feature class: nothing was deleted"},
        {"/data/out.gdb/fds/roads", {{u"/data/out.gdb/fds/roads", "FeatureClass"}, {u"/data/out.gdb/fds", "FeatureDataset"}},
         "NULL", "'/data/out.gdb/fds/roads' lies in a feature dataset, which holds no tables: nothing was deleted"},
        {"/data/out.gpkg/t", {{u"/data/out.gpkg/t", ""}}, "NULL",
         "'/data/out.gpkg/t' is of a kind the host does not tell: nothing was deleted"},
    };
    // Every path exists, so overwrite has something it could delete.
    host_.exists = true;
    for (const auto& c : cases) {
        host_.dataset_types = c.types;
        // The two data rows match the two coordinate rows, so only the target's type can refuse
        // the call.
        const write_outcome out = run(std::string("write(path = '") + c.path + "', data = data.frame(a = 1:2), " +
                                      "coords = cbind(c(1, 2), c(3, 4)), shape_info = " + c.shape_info + ", overwrite = TRUE)");
        EXPECT_EQ(out.error, c.error) << c.path;
        // Zero deletes and zero creates show that the refusal came before either side effect.
        EXPECT_EQ(host_.delete_calls, 0) << c.path;
        EXPECT_EQ(host_.create_calls, 0) << c.path;
    }
}

// The feature class is written back with a Point shape, and the table with data only. Each call
// deletes once and creates once, which gives two of each.
TEST_F(tess_write_test, overwrite_replaces_a_table_or_feature_class_the_write_can_put_back)
{
    host_.exists = true;
    host_.dataset_types = {{u"/data/out.gdb/fds/roads", "FeatureClass"}, {u"/data/out.gdb/fds", "FeatureDataset"},
                           {u"/data/out.gpkg/t", "Table"}};
    EXPECT_FALSE(run("write(path = '/data/out.gdb/fds/roads', coords = cbind(1, 2), "
                     "shape_info = list(type = 'Point'), overwrite = TRUE)")
                     .error);
    EXPECT_FALSE(run("write(path = '/data/out.gpkg/t', data = data.frame(a = 1L), overwrite = TRUE)").error);
    EXPECT_EQ(host_.delete_calls, 2);
    EXPECT_EQ(host_.create_calls, 2);
}

// Each case targets an existing Table with overwrite, but fails a later check: coords columns,
// data type, column length or coords field names. The counts staying at zero show that the old
// table is kept until the write is known to go ahead.
TEST_F(tess_write_test, what_overwrite_replaces_stays_when_the_write_is_refused_later)
{
    host_.exists = true;
    host_.dataset_types = {{u"/data/out.gpkg/t", "Table"}};
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"write(coords = cbind(1, 2, 3), shape_info = list(type = 'Point'), overwrite = TRUE)",
         "incorrect structue. matrix with 2 columns expected"},
        {"write(data = 'text', overwrite = TRUE)", "unsupported datat type"},
        {"d <- data.frame(a = 1:3); d$m <- matrix(1:6, 3); write(data = d, overwrite = TRUE)",
         "column 'm' has 6 values for 3 rows"},
        {"write(data = data.frame(X = 1), coords = c('X', 'Y'), shape_info = list(type = 'Point'), overwrite = TRUE)",
         "incorrect coords field refrence"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code).error, c.error) << c.code;
        EXPECT_EQ(host_.delete_calls, 0) << c.code;
        EXPECT_EQ(host_.create_calls, 0) << c.code;
    }
}

} // namespace
} // namespace tess::r::testing
