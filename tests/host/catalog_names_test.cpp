// Name objects made from catalog paths: what they say about a path before the
// dataset exists, and what opening them gives once it does.
#include "writing_test_support.h"

namespace writing_test {
namespace {

// Chooses which factory of the utilities make_name calls.
enum class kind { feature_class, table, any };

// The factory's result goes to hr; the returned pointer is null when no name object is made.
CComPtr<stelmar::dataset_name> make_name(stelmar::geoprocessing_utilities* utilities, kind k,
                                         const std::string& path, HRESULT* hr)
{
    CComPtr<stelmar::dataset_name> name;
    const CComBSTR text = bstr(path);
    *hr = k == kind::feature_class ? utilities->make_feature_class_name(text, &name)
        : k == kind::table         ? utilities->make_table_name(text, &name)
                                   : utilities->make_dataset_name(text, &name);
    return name;
}

// One path with the name, workspace and feature dataset its name object is expected to report.
struct name_case {
    kind k;
    const char* path;        // below the scratch folder
    const char* name;        // "" when no name object is made
    const char* workspace;   // below the scratch folder
    // The value get_workspace_type is expected to give.
    LONG workspace_type;
    const char* feature_dataset; // "" at the top level
};

// Cases with an empty name expect S_FALSE and a null object: a table below a feature dataset,
// paths nested too deep, a bare workspace and a path climbing with "..".
const name_case name_cases[] = {
    {kind::feature_class, "out.gdb/roads", "roads", "out.gdb", 1, ""},
    {kind::feature_class, "out.gdb/network/roads", "roads", "out.gdb", 1, "network"},
    {kind::feature_class, "OUT.GDB/net/Roads", "Roads", "OUT.GDB", 1, "net"},
    {kind::feature_class, "out.gpkg/roads", "roads", "out.gpkg", 1, ""},
    {kind::feature_class, "out.sqlite/roads", "roads", "out.sqlite", 1, ""},
    {kind::feature_class, "data/roads.shp", "roads.shp", "data", 0, ""},
    {kind::table, "out.gdb/owners", "owners", "out.gdb", 1, ""},
    {kind::table, "out.gpkg/owners", "owners", "out.gpkg", 1, ""},
    {kind::any, "out.gdb/elevation", "elevation", "out.gdb", 1, ""},
    {kind::any, "rasters/r1.tif", "r1.tif", "rasters", 0, ""},
    // No name object for these.
    {kind::table, "out.gdb/network/owners", "", "", 0, ""},
    {kind::feature_class, "out.gpkg/a/b", "", "", 0, ""},
    {kind::feature_class, "out.gdb/a/b/c", "", "", 0, ""},
    {kind::feature_class, "out.gdb", "", "", 0, ""},
    {kind::any, "out.gdb/../x", "", "", 0, ""},
};

TEST_F(writing_test, names_are_made_from_the_path_alone)
{
    // No store is made in this test, so every result comes from the path text alone.
    for (const name_case& c : name_cases) {
        SCOPED_TRACE(c.path);
        HRESULT hr = E_FAIL;
        auto name = make_name(utilities_, c.k, path(c.path), &hr);
        if (*c.name == '\0') {
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(name.p, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK) << error_text();
        CComBSTR text;
        LONG type = 0;
        name->get_name(&text);
        name->get_type(&type);
        EXPECT_EQ(utf8(text), c.name);
        // Feature class names are expected to report 5, table names 10, and the others 1.
        EXPECT_EQ(type, c.k == kind::feature_class ? 5 : c.k == kind::table ? 10 : 1);

        CComPtr<stelmar::workspace_name> workspace;
        ASSERT_EQ(CComQIPtr<stelmar::dataset_workspace_name>(name)->get_workspace_name(&workspace), S_OK);
        CComBSTR workspace_path;
        LONG workspace_type = -1;
        workspace->get_path_name(&workspace_path);
        workspace->get_workspace_type(&workspace_type);
        EXPECT_EQ(utf8(workspace_path), path(c.workspace));
        EXPECT_EQ(workspace_type, c.workspace_type);

        // Only feature class names answer feature_class_name; the others stop here.
        CComQIPtr<stelmar::feature_class_name> feature_class(name);
        EXPECT_EQ(bool(feature_class), c.k == kind::feature_class);
        if (!feature_class) continue;
        CComPtr<stelmar::dataset_name> owner;
        // At the top level the call gives S_FALSE and leaves owner null, which ends the case.
        EXPECT_EQ(feature_class->get_feature_dataset_name(&owner), *c.feature_dataset ? S_OK : S_FALSE);
        if (!owner) continue;
        text.Empty();
        owner->get_name(&text);
        owner->get_type(&type);
        EXPECT_EQ(utf8(text), c.feature_dataset);
        EXPECT_EQ(type, stelmar::dataset_type::feature_dataset);
    }
}

// The name is made before its workspace exists; the same openers are then tried again after the
// workspace and the feature dataset are created.
TEST_F(writing_test, names_open_what_exists_and_say_why_not_otherwise)
{
    HRESULT hr = E_FAIL;
    auto name = make_name(utilities_, kind::feature_class, path("w.gdb/network/roads"), &hr);
    ASSERT_EQ(hr, S_OK);
    CComPtr<stelmar::workspace_name> workspace_name;
    CComQIPtr<stelmar::dataset_workspace_name>(name)->get_workspace_name(&workspace_name);
    CComQIPtr<stelmar::openable_name> opener(workspace_name);
    CComPtr<IUnknown> opened;
    // The failed open must leave opened null and put the workspace path into the error text.
    EXPECT_EQ(opener->open(&opened), E_FAIL);
    EXPECT_EQ(opened.p, nullptr);
    EXPECT_NE(error_text().find("w.gdb"), std::string::npos);

    auto workspace = make_store("w.gdb");
    // The same opener now succeeds, so an earlier failed open does not block a later one.
    ASSERT_EQ(opener->open(&opened), S_OK) << error_text();
    EXPECT_TRUE(host_test::answers<stelmar::feature_workspace>(opened));
    // Released so that the next open writes into an empty pointer.
    opened.Release();

    CComPtr<stelmar::dataset_name> fds_name;
    // The feature dataset name comes from the same feature class name made at the start.
    CComQIPtr<stelmar::feature_class_name>(name)->get_feature_dataset_name(&fds_name);
    CComQIPtr<stelmar::openable_name> fds_opener(fds_name);
    EXPECT_EQ(fds_opener->open(&opened), E_FAIL) << "no feature dataset yet";
    CComPtr<stelmar::feature_dataset> made;
    ASSERT_EQ(CComQIPtr<stelmar::feature_workspace>(workspace)->create_feature_dataset(bstr("network"), nullptr, &made),
              S_OK);
    ASSERT_EQ(fds_opener->open(&opened), S_OK) << error_text();
    EXPECT_TRUE(host_test::answers<stelmar::feature_dataset>(opened));
    EXPECT_TRUE(host_test::answers<stelmar::feature_class_container>(opened));
}

} // namespace
} // namespace writing_test
