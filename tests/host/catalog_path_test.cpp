// Opening datasets by catalog path: every kind of path the host resolves,
// and the paths that name nothing.
#include "dataset_test_support.h"

#include "fixtures.h"

namespace {

using namespace host_test;

// Checks how the host's path opener turns file-system paths into dataset objects. Before each
// test, the fixture builds a geodatabase-style store, one GeoPackage under both a .gpkg and a
// .sqlite name, and a data folder. Every test opens through path(), the same mapping the fixtures
// were created with, and then checks the result's type code, its name and the interfaces it
// answers. Outcomes are told apart by HRESULT: S_OK with an object, S_FALSE with null when a path
// names nothing, a failure code with error text when a store exists but cannot be opened, and
// E_INVALIDARG or E_POINTER for bad arguments.
class catalog_paths : public dataset_test {
protected:
    void SetUp() override
    {
        // The base setup runs before any fixture is written, and the fixtures are rebuilt for
        // every test.
        dataset_test::SetUp();
        fixtures::make_catalog_gdb(path("catalog.gdb"));
        fixtures::make_geopackage(path("places.gpkg"));
        // The same GeoPackage content under a second extension, so opening is also checked for a
        // name that does not end in .gpkg.
        fixtures::make_geopackage(path("places.sqlite"));
        fixtures::make_data_folder(path("data"));
    }
};

TEST_F(catalog_paths, every_kind_of_path_opens_as_its_dataset)
{
    // One expected outcome: a path relative to the fixture directory, the type code the opened
    // object must report, and the name it must give.
    struct opened {
        const char* relative;
        LONG type;
        const char* name;
    };
    // A trailing slash opens the same object as no slash, and "./" is collapsed. Lookups below a
    // store ignore case but report the stored name, as "NETWORK/Parcels" giving "parcels" shows. A
    // feature class opens both with and without its feature dataset in the path.
    const opened cases[] = {
        {"catalog.gdb", 2, "catalog.gdb"},
        {"catalog.gdb/", 2, "catalog.gdb"},
        {"catalog.gdb/network", 4, "network"},
        {"catalog.gdb/network/roads", 5, "roads"},
        {"catalog.gdb/NETWORK/Parcels", 5, "parcels"},
        {"catalog.gdb/roads", 5, "roads"}, // names are unique in a geodatabase
        {"catalog.gdb/wells", 5, "wells"},
        {"catalog.gdb/owners", 10, "owners"},
        {"catalog.gdb/Owners", 10, "owners"},
        {"places.gpkg", 2, "places.gpkg"},
        {"places.gpkg/points", 5, "points"},
        {"places.gpkg/plain", 10, "plain"},
        {"places.sqlite", 2, "places.sqlite"},
        {"places.sqlite/points", 5, "points"},
        {"data", 2, "data"},
        {"data/survey.gdb/points", 5, "points"},
        {"data/elevation.tif", 12, "elevation.tif"},
        {"data/./elevation.tif", 12, "elevation.tif"},
    };
    for (const opened& c : cases) {
        // All cases share one loop, so each failure is tagged with the path that caused it.
        SCOPED_TRACE(c.relative);
        // hr starts at E_FAIL, so a call that never writes it cannot pass the check below.
        HRESULT hr = E_FAIL;
        CComPtr<IUnknown> object = open(path(c.relative), &hr);
        // ASSERT rather than EXPECT, because type_of and name_of must not run on a null object.
        ASSERT_EQ(hr, S_OK) << error_text();
        EXPECT_EQ(type_of(object), c.type);
        EXPECT_EQ(name_of(object), c.name);
    }
}

TEST_F(catalog_paths, paths_that_name_no_dataset_open_nothing)
{
    // Each path either has an existing parent with no such child, or asks for a level the store
    // does not have. "network/wells" fails even though "wells" exists elsewhere in the same
    // geodatabase.
    const char* const cases[] = {
        "catalog.gdb/missing",
        "catalog.gdb/network/wells",       // a feature class outside that feature dataset
        "catalog.gdb/network/roads/extra", // nothing below a feature class
        "catalog.gdb/a/b/c",
        "places.gpkg/points/extra",
        "places.gpkg/network/roads",       // no feature datasets in a GeoPackage
        "data/notes.txt",
        "data/elevation.tfw",
        "data/missing.tif",
        "data/empty/table",                // a plain folder is no store
        "catalog.gdb\\roads",              // POSIX paths: '\' is part of a name
        "missing.gdb",
    };
    for (const char* relative : cases) {
        SCOPED_TRACE(relative);
        HRESULT hr = E_FAIL;
        EXPECT_EQ(open(path(relative), &hr).p, nullptr);
        // S_FALSE means "nothing there", which keeps these cases apart from the failures tested
        // further down.
        EXPECT_EQ(hr, S_FALSE);
    }
    // These are passed without path(): empty text and a bare name also give S_FALSE with no
    // object, not an error.
    for (const char* text : {"", "relative-name"}) {
        SCOPED_TRACE(text);
        HRESULT hr = E_FAIL;
        EXPECT_EQ(open(text, &hr).p, nullptr);
        EXPECT_EQ(hr, S_FALSE);
    }
}

TEST_F(catalog_paths, a_null_path_and_broken_text_give_nothing)
{
    // found is reused for every call, and each check expects it to be reset to null.
    CComPtr<IUnknown> found;
    EXPECT_EQ(utilities_->open_from_path(nullptr, &found), S_FALSE);
    EXPECT_EQ(found.p, nullptr);

    // A high surrogate with no low surrogate after it, so the text is not valid UTF-16. This gives
    // E_INVALIDARG with error info set, unlike the S_FALSE of a path that merely names nothing.
    const char16_t lone_surrogate[] = {u'/', 0xD800, u'x', 0};
    CComBSTR text(lone_surrogate);
    EXPECT_EQ(utilities_->open_from_path(text, &found), E_INVALIDARG);
    EXPECT_EQ(found.p, nullptr);
    EXPECT_NE(error_text(), "<none>");

    // A null out-pointer is reported as E_POINTER, even for text that would itself fail.
    EXPECT_EQ(utilities_->open_from_path(text, nullptr), E_POINTER);
}

TEST_F(catalog_paths, a_store_that_does_not_open_fails_with_a_description)
{
    // Both names look like stores but cannot be opened: an empty .gdb directory, and a .gpkg file
    // that is not a database.
    std::filesystem::create_directories(path("broken.gdb"));
    std::ofstream(path("broken.gpkg")) << "not a database";
    // "broken.gdb/roads" shows that a store which fails to open fails every path below it, instead
    // of reporting that nothing is there.
    for (const char* relative : {"broken.gdb", "broken.gpkg", "broken.gdb/roads"}) {
        SCOPED_TRACE(relative);
        // hr starts at S_OK, so FAILED only holds if the call wrote a failure code.
        HRESULT hr = S_OK;
        EXPECT_EQ(open(path(relative), &hr).p, nullptr);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_NE(error_text().find("broken"), std::string::npos);
    }
}

TEST_F(catalog_paths, image_service_urls_open_nothing_without_a_network)
{
    // Without network access, an image service address opens nothing through either entry point,
    // and the result is S_FALSE rather than a failure.
    CComBSTR url(u"https://example.com/arcgis/rest/services/dem/ImageServer");
    CComPtr<IUnknown> found;
    EXPECT_EQ(utilities_->open_image_service(url, &found), S_FALSE);
    EXPECT_EQ(found.p, nullptr);
    EXPECT_EQ(utilities_->open_from_path(url, &found), S_FALSE);
    EXPECT_EQ(found.p, nullptr);
}

// Which roles each kind of object answers decides what its callers do, so
// every other role must be refused.
TEST_F(catalog_paths, each_kind_answers_exactly_its_interfaces)
{
    // Which roles the object at this path must answer, one flag per interface checked below.
    struct row {
        const char* relative;
        bool workspace, gdb_release, geodataset, table, feature_class, feature_dataset, raster_dataset;
    };
    const row rows[] = {
        {"catalog.gdb", true, true, false, false, false, false, false},
        {"places.gpkg", true, false, false, false, false, false, false},
        {"data", true, false, false, false, false, false, false},
        {"catalog.gdb/network", false, false, true, false, false, true, false},
        {"catalog.gdb/roads", false, false, true, true, true, false, false},
        {"catalog.gdb/owners", false, false, false, true, false, false, false},
        {"data/elevation.tif", false, false, true, false, false, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.relative);
        CComPtr<IUnknown> object = open(path(r.relative));
        ASSERT_TRUE(object);
        // Every opened object answers dataset. Mosaic dataset, envelope and layer are refused by
        // all of them.
        EXPECT_TRUE(answers<stelmar::dataset>(object));
        EXPECT_EQ(answers<stelmar::workspace>(object), r.workspace);
        EXPECT_EQ(answers<stelmar::gdb_release>(object), r.gdb_release);
        EXPECT_EQ(answers<stelmar::geodataset>(object), r.geodataset);
        EXPECT_EQ(answers<stelmar::table>(object), r.table);
        EXPECT_EQ(answers<stelmar::feature_class>(object), r.feature_class);
        EXPECT_EQ(answers<stelmar::feature_dataset>(object), r.feature_dataset);
        EXPECT_EQ(answers<stelmar::raster_dataset>(object), r.raster_dataset);
        EXPECT_FALSE(answers<stelmar::mosaic_dataset>(object));
        EXPECT_FALSE(answers<stelmar::envelope>(object));
        EXPECT_FALSE(answers<stelmar::layer>(object));
    }
}

} // namespace
