// The container steps before a dataset is made: a missing file geodatabase,
// GeoPackage or SQLite file made through the host's factories, the folder
// checks with their texts, and the feature dataset opened or created.
#include "writing/ensure_container.h"
#include "entry/error_channel.h"
#include "writing/feature_dataset_target.h"
#include "entry/nuvex_host_api.h"
#include "writing/workspace_creation.h"
#include "writer_doubles.h"

#include "../../winc/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess::testing {
namespace {

class containers : public writer_double_test {
protected:
    // Each path is made absolute under the scratch folder and converted to UTF-16, the form the
    // container functions take.
    std::u16string at(std::string_view relative) const { return winc::utf8_to_utf16(scratch / relative); }
    std::string root() const { return scratch.path(); }
    // error_text reads the text the code under test left in com_error_text.
    std::string error_text() { return winc::utf16_to_utf8(com_error_text()); }

    winc_test::scratch_folder scratch;
};

using creation = recorded_workspace_factory::creation;

TEST_F(containers, a_missing_geodatabase_is_made_in_its_folder_under_its_name)
{
    EXPECT_TRUE(ensure_file_gdb(at("out.gdb/roads")));
    EXPECT_TRUE(ensure_file_gdb(at("OUT.GDB/roads")));
    // The geodatabase factory gets the folder and the name without .gdb, with case kept. No
    // property set is passed, which the double records as "(none)".
    EXPECT_EQ(gdb_factory->creations,
              (std::vector<creation>{{root(), "out", "(none)"}, {root(), "OUT", "(none)"}}));
    EXPECT_TRUE(sqlite_factory->creations.empty());
}

TEST_F(containers, geopackage_and_sqlite_files_are_both_asked_for_as_geopackage_1_2)
{
    EXPECT_TRUE(ensure_geopackage(at("out.gpkg/roads")));
    EXPECT_TRUE(ensure_geopackage(at("out.SQLite/roads")));
    // GeoPackage and SQLite targets both go to the SQLite factory, with the full file name and the
    // same single property. No geodatabase factory is involved.
    EXPECT_EQ(sqlite_factory->creations,
              (std::vector<creation>{{root(), "out.gpkg", "IS_GEOPACKAGE_1.2=BOOL:-1"},
                                     {root(), "out.SQLite", "IS_GEOPACKAGE_1.2=BOOL:-1"}}));
}

TEST_F(containers, nothing_is_made_where_something_is_or_no_container_is_named)
{
    std::filesystem::create_directory(scratch / "there.gdb");
    scratch.write("file.gdb", "not a folder");
    scratch.write("there.gpkg", "");
    // Returning true here means nothing was needed. Where a .gdb folder or file is already there,
    // or no .gdb element is named, no factory is asked.
    for (const char* path : {"there.gdb/roads", "file.gdb/roads", "roads.shp", "sub/roads"})
        EXPECT_TRUE(ensure_file_gdb(at(path))) << path;
    EXPECT_TRUE(ensure_geopackage(at("there.gpkg/roads")));
    // ensure_geopackage only looks for its own extensions, so a .gdb path passes through
    // untouched.
    EXPECT_TRUE(ensure_geopackage(at("other.gdb/roads")));
    // A list entry that is not lower case never matches.
    EXPECT_TRUE(ensure_container(at("out.gdb/roads"), {u".GDB"}, create_file_gdb));
    EXPECT_TRUE(gdb_factory->creations.empty());
    EXPECT_TRUE(sqlite_factory->creations.empty());
}

TEST_F(containers, a_missing_or_read_only_folder_is_refused_with_its_reason)
{
    EXPECT_FALSE(ensure_file_gdb(at("missing/out.gdb/roads")));
    EXPECT_EQ(error_text(), "folder not exists: " + (scratch / "missing"));

    namespace fs = std::filesystem;
    fs::create_directory(scratch / "locked");
    // Without owner write access the folder counts as read-only.
    fs::permissions(scratch / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(ensure_geopackage(at("locked/out.gpkg/roads")));
    EXPECT_EQ(error_text(), "read-only folder: " + (scratch / "locked"));
    // Write access is given back, so the scratch folder can be removed afterwards. Because EXPECT
    // does not abort the test, this line runs even when a check above fails.
    fs::permissions(scratch / "locked", fs::perms::owner_all);

    EXPECT_TRUE(gdb_factory->creations.empty());
    EXPECT_TRUE(sqlite_factory->creations.empty());
}

TEST_F(containers, a_path_the_file_system_cannot_look_at_fails_with_the_systems_reason)
{
    const std::string long_name(300, 'n');
    EXPECT_FALSE(ensure_file_gdb(at(long_name + ".gdb/roads")));
    // A 300-character path element is too long for the file system to inspect. The check uses
    // rfind at 0 as a prefix test, since the system's reason follows the path and a colon.
    EXPECT_EQ(error_text().rfind("cannot access: " + (scratch / long_name) + ".gdb: ", 0), 0u);

    // Through host_api the same failure is create_table's null, with the text.
    shape_spec table;
    EXPECT_EQ(nuvex_host_api_object()->create_table(at(long_name + ".gdb/roads"), table, false), nullptr);
    EXPECT_EQ(winc::utf16_to_utf8(nuvex_host_api_object()->last_error()).rfind("cannot access: ", 0), 0u);
    // The folder a creator looks at, likewise.
    EXPECT_FALSE(create_geopackage(at(long_name + "/out.gpkg")));
    EXPECT_EQ(error_text().rfind("cannot access: " + (scratch / long_name) + ": ", 0), 0u);
    EXPECT_TRUE(gdb_factory->creations.empty());
    EXPECT_TRUE(sqlite_factory->creations.empty());
}

TEST_F(containers, the_factory_decides_once_the_folder_passes)
{
    gdb_factory->create_answer = E_FAIL;
    EXPECT_FALSE(create_file_gdb(at("out.gdb")));
    // Once the folder checks pass, the factory's own failing answer becomes the text.
    EXPECT_EQ(error_text(), "the factory refused");

    // Without the factory class, creation fails before any folder check runs, so the error text
    // stays empty even for a missing folder.
    make_unavailable(stelmar::clsid::file_gdb_workspace_factory);
    EXPECT_FALSE(create_file_gdb(at("missing/out.gdb")));
    // No factory: not even the folder is looked at.
    EXPECT_EQ(error_text(), "");

    // Without a property set, creation fails before the SQLite factory is asked.
    make_unavailable(stelmar::clsid::property_set);
    EXPECT_FALSE(create_geopackage(at("out.gpkg")));
    EXPECT_TRUE(sqlite_factory->creations.empty());
}

TEST_F(containers, a_feature_dataset_is_opened_or_else_created_with_the_reference)
{
    std::filesystem::create_directory(scratch / "x.gdb");
    auto reference = make<fake_spatial_reference>(2056, u"");
    EXPECT_TRUE(open_or_create_feature_dataset(at("x.gdb/fds/fc"), reference));
    EXPECT_TRUE(open_or_create_feature_dataset(at("x.gdb/fds/other"), nullptr));
    // The first call finds no fds and creates it with the given reference; the second call just
    // opens it. In both calls the existing x.gdb is opened, and no geodatabase is made.
    EXPECT_EQ(writer_log(), (std::vector<std::string>{"open_feature_dataset fds", "create_feature_dataset fds",
                                                      "open_feature_dataset fds"}));
    ASSERT_EQ(store->feature_datasets.count("fds"), 1u);
    EXPECT_EQ(static_cast<recorded_feature_dataset*>(store->feature_datasets["fds"].p)->reference.p,
              static_cast<stelmar::spatial_reference*>(reference.p));
    EXPECT_EQ(gdb_factory->opened_paths, (std::vector<std::string>{scratch / "x.gdb", scratch / "x.gdb"}));
    EXPECT_TRUE(gdb_factory->creations.empty());
}

TEST_F(containers, a_missing_geodatabase_is_made_before_its_feature_dataset)
{
    // The geodatabase is made before the feature dataset is created in it.
    EXPECT_TRUE(open_or_create_feature_dataset(at("new.gdb/fds/fc"), nullptr));
    EXPECT_EQ(gdb_factory->creations, (std::vector<creation>{{root(), "new", "(none)"}}));
    EXPECT_EQ(writer_log().back(), "create_feature_dataset fds");
}

TEST_F(containers, feature_dataset_steps_that_fail_or_do_nothing)
{
    std::filesystem::create_directory(scratch / "x.gdb");
    // Not below a geodatabase: nothing to do.
    EXPECT_TRUE(open_or_create_feature_dataset(at("x.gpkg/fds/fc"), nullptr));
    // A GeoPackage path or a bare name has no geodatabase element, so both succeed without opening
    // anything.
    EXPECT_TRUE(open_or_create_feature_dataset(u"fc", nullptr));
    EXPECT_TRUE(gdb_factory->opened_paths.empty());

    EXPECT_FALSE(open_or_create_feature_dataset(at("missing/y.gdb/fds/fc"), nullptr));
    EXPECT_EQ(error_text(), "folder not exists: " + (scratch / "missing"));

    // These failure settings stay in place for the rest of the test, so each later call runs with
    // all the earlier ones still set.
    store->create_dataset_answer = E_FAIL;
    EXPECT_FALSE(open_or_create_feature_dataset(at("x.gdb/fds/fc"), nullptr));

    // From here on the store answers only as stelmar::workspace.
    store->answer_only<stelmar::workspace>();
    EXPECT_FALSE(open_or_create_feature_dataset(at("x.gdb/fds/fc"), nullptr));

    gdb_factory->open_answer = E_FAIL;
    EXPECT_FALSE(open_or_create_feature_dataset(at("x.gdb/fds/fc"), nullptr));

    make_unavailable(stelmar::clsid::file_gdb_workspace_factory);
    EXPECT_FALSE(open_or_create_feature_dataset(at("x.gdb/fds/fc"), nullptr));
    // None of the failing calls left a feature dataset behind.
    EXPECT_TRUE(store->feature_datasets.empty());
}

} // namespace
} // namespace tess::testing
