// Workspace factories: new empty stores in the formats their drivers write,
// refusals that leave nothing behind, and opening stores by path.
#include "writing_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace writing_test {
namespace {

// The user_version of an SQLite file (big-endian at byte 60 of its header):
// GeoPackage 1.2 writes 10200.
int user_version(const std::string& path)
{
    // A file shorter than the 64-byte header fails the read and gives -1, the same value
    // store_cases uses to skip the check.
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return -1;
    // Four bytes, most significant first: 00 00 27 D8 give 10200.
    return int(header[60]) << 24 | int(header[61]) << 16 | int(header[62]) << 8 | int(header[63]);
}

class workspace_factory_test : public writing_test {
protected:
    // Returns the factory's HRESULT unchanged so refusals can be compared; the workspace name is
    // handed out only when made is given.
    HRESULT create_store(const CLSID& factory_class, const std::string& parent, const std::string& name,
                         bool geopackage_1_2, stelmar::workspace_name** made = nullptr)
    {
        auto factory = create<stelmar::workspace_factory>(factory_class);
        CComPtr<stelmar::property_set> properties;
        // Without the flag, properties stays null and the factory gets no property set at all.
        if (geopackage_1_2) {
            properties = create<stelmar::property_set>(stelmar::clsid::property_set);
            properties->set_property(CComBSTR(u"IS_GEOPACKAGE_1.2"), CComVariant(true));
        }
        CComPtr<stelmar::workspace_name> name_object;
        const HRESULT hr = factory->create(bstr(parent), bstr(name), properties, nullptr, &name_object);
        // Detach hands the reference to the caller; when made is null the name is released on
        // return.
        if (made) *made = name_object.Detach();
        return hr;
    }
};

struct store_case {
    bool gdb;
    const char* name;     // as given to create
    bool geopackage_1_2;  // the writer's property
    const char* file;     // what appears in the folder
    const char* driver;   // what plain GDAL opens it with
    int user_version;     // SQLite files: -1 to skip
};

// A geodatabase name in either case, with or without .gdb, gives the folder in file; the 1.2 flag
// writes user_version 10200 even into a .sqlite file, which plain GDAL then opens as GPKG, while a
// .sqlite without the flag opens as SQLite.
const store_case store_cases[] = {
    {true, "out", false, "out.gdb", "OpenFileGDB", -1},
    {true, "OUT.GDB", false, "OUT.GDB", "OpenFileGDB", -1},
    {false, "out.gpkg", true, "out.gpkg", "GPKG", 10200},
    {false, "out.sqlite", true, "out.sqlite", "GPKG", 10200},
    {false, "plain.gpkg", false, "plain.gpkg", "GPKG", -1},
    {false, "plain.sqlite", false, "plain.sqlite", "SQLite", -1},
};

TEST_F(workspace_factory_test, a_new_store_is_an_empty_store_of_its_format)
{
    for (const store_case& c : store_cases) {
        SCOPED_TRACE(c.file);
        CComPtr<stelmar::workspace_name> made;
        ASSERT_EQ(create_store(c.gdb ? stelmar::clsid::file_gdb_workspace_factory
                                     : stelmar::clsid::sqlite_workspace_factory,
                               folder_, c.name, c.geopackage_1_2, &made),
                  S_OK)
            << error_text();
        CComBSTR made_path;
        LONG type = -1;
        ASSERT_EQ(made->get_path_name(&made_path), S_OK);
        ASSERT_EQ(made->get_workspace_type(&type), S_OK);
        EXPECT_EQ(utf8(made_path), path(c.file));
        EXPECT_EQ(type, stelmar::workspace_type::geodatabase);

        gdal_ptr plain = open_plain(path(c.file), true);
        ASSERT_NE(plain, nullptr);
        EXPECT_STREQ(plain->GetDriver()->GetDescription(), c.driver);
        EXPECT_EQ(plain->GetLayerCount(), 0);
        // GDAL's dataset is closed before the header is read, so the check does not run while GDAL
        // still holds the file open.
        plain.reset();
        if (c.user_version >= 0) {
            EXPECT_EQ(user_version(path(c.file)), c.user_version);
        }

        // The workspace name opens the new store.
        CComQIPtr<stelmar::openable_name> openable(made);
        CComPtr<IUnknown> workspace;
        ASSERT_EQ(openable->open(&workspace), S_OK) << error_text();
        // The reopened store must answer feature_workspace and list no children.
        EXPECT_TRUE(host_test::answers<stelmar::feature_workspace>(workspace));
        EXPECT_TRUE(host_test::children_of(workspace).empty());
    }
}

TEST_F(workspace_factory_test, refusals_say_why_and_make_nothing)
{
    std::filesystem::create_directory(path("locked"));
    // Mode 0500 leaves the folder readable and searchable but not writable, so no store can be
    // made inside it.
    chmod(path("locked").c_str(), 0500);
    // A folder and a file already holding the names the "already exists" cases ask for.
    std::filesystem::create_directory(path("taken.gdb"));
    std::ofstream(path("taken.gpkg")) << "x";
    struct refusal {
        bool gdb;
        std::string parent, name;
        HRESULT hr;
        const char* text; // part of the description
    } const cases[] = {
        {true, path("missing"), "out", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "does not exist"},
        {false, path("missing"), "out.gpkg", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "does not exist"},
        {true, path("locked"), "out", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "read-only"},
        {true, folder_, "taken", HRESULT_FROM_WIN32(183), "already exists"},
        {false, folder_, "taken.gpkg", HRESULT_FROM_WIN32(183), "already exists"},
        {false, folder_, "", E_INVALIDARG, "cannot name"},
        {true, folder_, "a/b", E_INVALIDARG, "cannot name"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.parent + " " + c.name);
        // Permissions do not bind the superuser.
        if (c.parent == path("locked") && geteuid() == 0) continue;
        // SQLite cases ask for GeoPackage 1.2, as the writer does; geodatabase cases do not.
        EXPECT_EQ(create_store(c.gdb ? stelmar::clsid::file_gdb_workspace_factory
                                     : stelmar::clsid::sqlite_workspace_factory,
                               c.parent, c.name, !c.gdb),
                  c.hr);
        // error_text is read after each call, so it must carry this refusal's description, not an
        // earlier one.
        EXPECT_NE(error_text().find(c.text), std::string::npos);
    }
    // Nothing was left behind: no store in the locked folder, and the missing parent was not
    // created along the way.
    EXPECT_FALSE(std::filesystem::exists(path("locked/out.gdb")));
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

TEST_F(workspace_factory_test, open_from_file_takes_only_its_own_kind_of_store)
{
    // The geodatabase factory adds the suffix, so g is opened below as g.gdb.
    ASSERT_EQ(create_store(stelmar::clsid::file_gdb_workspace_factory, folder_, "g", false), S_OK);
    ASSERT_EQ(create_store(stelmar::clsid::sqlite_workspace_factory, folder_, "p.gpkg", true), S_OK);
    auto gdb = create<stelmar::workspace_factory>(stelmar::clsid::file_gdb_workspace_factory);
    auto sqlite = create<stelmar::workspace_factory>(stelmar::clsid::sqlite_workspace_factory);
    CComPtr<stelmar::workspace> opened;
    EXPECT_EQ(gdb->open_from_file(bstr(path("g.gdb")), nullptr, &opened), S_OK);
    CComBSTR opened_path;
    opened->get_path_name(&opened_path);
    EXPECT_EQ(utf8(opened_path), path("g.gdb"));
    opened.Release();
    EXPECT_EQ(sqlite->open_from_file(bstr(path("p.gpkg")), nullptr, &opened), S_OK);
    opened.Release();
    // Each factory refuses the other's store, and a path that does not exist, with the same
    // HRESULT.
    for (const auto& [factory, file] : {std::pair{gdb, "p.gpkg"}, std::pair{sqlite, "g.gdb"},
                                        std::pair{gdb, "none.gdb"}}) {
        EXPECT_EQ(factory->open_from_file(bstr(path(file)), nullptr, &opened), HRESULT_FROM_WIN32(1168)) << file;
        // opened was released before the loop, so any pointer set by a refused open would show
        // here.
        EXPECT_EQ(opened.p, nullptr);
    }
}

} // namespace
} // namespace writing_test
