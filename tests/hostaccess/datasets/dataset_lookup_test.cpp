// Datasets by path: the order of the host lookups inside and outside the host
// process, layers that hide datasets of their name, the image-service rule,
// and the three host_api operations on a path.
#include "datasets/dataset_by_path.h"
#include "datasets/host_dataset_object.h"
#include "entry/nuvex_host_api.h"
#include "datasets/open_host_dataset.h"
#include "entry/process_mode.h"

#include "dataset_doubles.h"

#include "winc/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using testing::fake_dataset;
using testing::fake_layer;
using testing::make;
using calls = std::vector<std::string>;

// Fixture over host_double_test. TearDown clears the global in_process_mode before the base
// teardown so that a test which sets it does not change how the next test looks up paths.
class dataset_lookup : public testing::host_double_test {
protected:
    void TearDown() override
    {
        in_process_mode = false;
        host_double_test::TearDown();
    }

    // IsEqualObject compares the IUnknown identities, so a pointer to any interface of the same
    // object matches.
    bool same_object(IUnknown* found, IUnknown* expected) { return CComPtr<IUnknown>(found).IsEqualObject(expected); }
};

// Outside the host process only the path lookup is tried. "roads" is registered as a layer and a
// member, but not as a path, so nothing is found after a single call.
TEST_F(dataset_lookup, standalone_only_catalog_paths_resolve)
{
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    testing::fake_ptr<testing::fake_layer> layer = testing::make_feature_layer(roads);
    utilities().layers[u"roads"] = layer;
    utilities().members[u"roads"] = layer;
    EXPECT_EQ(open_host_dataset(u"roads"), nullptr);
    EXPECT_EQ(utilities().calls, (calls{"path:roads"}));

    utilities().paths[u"/data/x.gdb/roads"] = roads;
    CComPtr<IUnknown> found = open_host_dataset(u"/data/x.gdb/roads");
    EXPECT_TRUE(same_object(found, roads));
    EXPECT_EQ(factory->created, 2) << "the utilities are made afresh for every lookup";
}

// In process the layer lookup comes first. A valid feature layer is returned as the layer, and no
// member or path lookup follows.
TEST_F(dataset_lookup, in_process_a_valid_layer_is_found_as_itself)
{
    in_process_mode = true;
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    testing::fake_ptr<testing::fake_layer> layer = testing::make_feature_layer(roads);
    utilities().layers[u"roads"] = layer;
    utilities().paths[u"roads"] = roads;
    CComPtr<IUnknown> found = open_host_dataset(u"roads");
    EXPECT_TRUE(same_object(found, layer));
    EXPECT_EQ(utilities().calls, (calls{"layer:roads"}));
}

// A layer that is invalid, or of no accepted kind, ends the lookup with nothing. The member and
// path registered under the same name are never tried.
TEST_F(dataset_lookup, in_process_an_invalid_or_unreadable_layer_hides_the_dataset_of_its_name)
{
    in_process_mode = true;
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    utilities().paths[u"roads"] = roads;
    utilities().members[u"roads"] = roads;

    testing::fake_ptr<testing::fake_layer> invalid = testing::make_feature_layer(roads);
    invalid->valid = false;
    utilities().layers[u"roads"] = invalid;
    EXPECT_EQ(open_host_dataset(u"roads"), nullptr);

    // Valid, but neither an image, a feature nor a raster layer.
    testing::fake_ptr<testing::fake_layer> bare = make<fake_layer>();
    bare->answer_only<stelmar::layer>();
    utilities().layers[u"roads"] = bare;
    EXPECT_EQ(open_host_dataset(u"roads"), nullptr);

    // Only the two layer lookups were made. With the map cleared, a reference count of 1 shows
    // that the lookup kept no reference to either layer.
    EXPECT_EQ(utilities().calls, (calls{"layer:roads", "layer:roads"}));
    utilities().layers.clear();
    EXPECT_EQ(invalid->refs(), 1u);
    EXPECT_EQ(bare->refs(), 1u);
}

// Image and raster layers are both returned as themselves, just as feature layers are.
TEST_F(dataset_lookup, in_process_every_kind_of_layer_is_accepted)
{
    in_process_mode = true;
    testing::fake_ptr<testing::fake_layer> image = make<fake_layer>();
    image->answer_only<stelmar::layer, stelmar::image_layer>();
    testing::fake_ptr<testing::fake_layer> raster = make<fake_layer>();
    raster->answer_only<stelmar::layer, stelmar::raster_layer>();
    utilities().layers[u"image"] = image;
    utilities().layers[u"raster"] = raster;
    EXPECT_TRUE(same_object(open_host_dataset(u"image"), image));
    EXPECT_TRUE(same_object(open_host_dataset(u"raster"), raster));
}

TEST_F(dataset_lookup, in_process_what_is_no_layer_gives_way_to_members_then_paths)
{
    in_process_mode = true;
    testing::fake_ptr<testing::fake_dataset> owners = testing::make_table();
    testing::fake_ptr<testing::fake_dataset> parcels = testing::make_feature_class(u"parcels");
    // A layer lookup that finds something other than a layer goes on.
    utilities().layers[u"owners"] = parcels;
    utilities().members[u"owners"] = owners;
    EXPECT_TRUE(same_object(open_host_dataset(u"owners"), owners));
    EXPECT_EQ(parcels->refs(), 2u) << "the object that was no layer is released";

    // A path that is neither a layer nor a member is tried as a layer, then as a member, and only
    // then as a path.
    utilities().paths[u"/d/x.gpkg/parcels"] = parcels;
    EXPECT_TRUE(same_object(open_host_dataset(u"/d/x.gpkg/parcels"), parcels));
    EXPECT_EQ(utilities().calls, (calls{"layer:owners", "member:owners", "layer:/d/x.gpkg/parcels",
                                        "member:/d/x.gpkg/parcels", "path:/d/x.gpkg/parcels"}));
}

// Whether the utilities factory answers with S_FALSE, a failure, or an unregistered class, the
// lookup gives nothing without throwing and makes no lookup call.
TEST_F(dataset_lookup, utilities_that_cannot_be_made_plainly_find_nothing)
{
    utilities().paths[u"/d/x.gdb"] = testing::make_table();
    for (HRESULT answer : {S_FALSE, E_FAIL, REGDB_E_CLASSNOTREG}) {
        factory->answer = answer;
        EXPECT_EQ(open_host_dataset(u"/d/x.gdb"), nullptr) << answer;
    }
    EXPECT_TRUE(utilities().calls.empty());
}

TEST(image_service_url, scheme_and_ending_match_code_unit_by_code_unit)
{
    const struct {
        const char16_t* text;
        bool service;
    } cases[] = {
        {u"https://a/ImageServer", true}, // 21 code units
        {u"https://host/arcgis/rest/services/dem/ImageServer", true},
        {u"https:///ImageServer", false}, // exactly 20: prefix and ending alone
        {u"https://a/imageserver", false},
        {u"HTTPS://a/ImageServer", false},
        {u"http://ab/ImageServer", false},
        {u"https://a/ImageServer/", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_image_service_url(c.text), c.service) << winc::utf16_to_utf8(c.text);
}

// An image service URL is first tried as a path. When that finds nothing it is opened as a
// service, and the result is the service's dataset interface.
TEST_F(dataset_lookup, an_image_service_is_its_dataset_interface_or_nothing)
{
    const std::u16string url = u"https://h/arcgis/rest/services/dem/ImageServer";
    testing::fake_ptr<testing::fake_dataset> service = make<fake_dataset>(12, u"dem");
    utilities().services[url] = service;
    CComPtr<IUnknown> found = open_host_dataset(url);
    EXPECT_TRUE(same_object(found, service));
    EXPECT_EQ(CComQIPtr<stelmar::dataset>(found).p, static_cast<stelmar::dataset*>(service.p));

    // A service without the dataset interface gives nothing; a text that is no
    // service URL is not tried as one.
    service->answer_only<stelmar::raster_dataset>();
    EXPECT_EQ(open_host_dataset(url), nullptr);
    // The lowercase ending fails the URL test, so only a path lookup is made for that text.
    EXPECT_EQ(open_host_dataset(u"https://h/dem/imageserver"), nullptr);
    EXPECT_EQ(utilities().calls, (calls{"path:" + winc::utf16_to_utf8(url), "service:" + winc::utf16_to_utf8(url),
                                        "path:" + winc::utf16_to_utf8(url), "service:" + winc::utf16_to_utf8(url),
                                        "path:https://h/dem/imageserver"}));
    found.Release();
    // After both lookups and the release, the count is back to the test's and the map's
    // references.
    EXPECT_EQ(service->refs(), 2u);
}

// The folder name includes the process id so that concurrent runs do not share a folder. An
// existing folder is found on disk alone.
TEST_F(dataset_lookup, exists_asks_the_file_system_first_and_then_the_host)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lookup-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::u16string folder_text = winc::utf8_to_utf16(folder.string());
    EXPECT_TRUE(dataset_exists(folder_text));
    EXPECT_TRUE(utilities().calls.empty()) << "a folder is found without the host";

    // A path that is not on disk falls through to the host's path lookup, which finds roads but
    // not rivers.
    utilities().paths[folder_text + u"/x.gdb/roads"] = testing::make_feature_class();
    EXPECT_TRUE(dataset_exists(folder_text + u"/x.gdb/roads"));
    EXPECT_FALSE(dataset_exists(folder_text + u"/x.gdb/rivers"));
    std::filesystem::remove_all(folder);
}

// Each path makes the file system check fail: a symlink loop, a component too long, and an
// unpaired surrogate that cannot become UTF-8. Each failure counts as absent and the host is still
// asked.
TEST_F(dataset_lookup, exists_counts_a_file_system_error_as_absent_and_asks_the_host)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("loop-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(folder / "b", folder / "a");
    std::filesystem::create_symlink(folder / "a", folder / "b");
    const std::u16string looping = winc::utf8_to_utf16((folder / "a" / "x").string()); // ELOOP
    const std::u16string too_long = u"/" + std::u16string(300, u'n'); // ENAMETOOLONG
    const std::u16string not_utf16 = std::u16string(u"/tmp/") + char16_t(0xD800);
    for (const std::u16string& path : {looping, too_long, not_utf16}) {
        EXPECT_FALSE(dataset_exists(path));
        utilities().paths[path] = testing::make_table();
        EXPECT_TRUE(dataset_exists(path));
    }
    // There are two host calls per path, one from each dataset_exists call, for 3 × 2 = 6.
    EXPECT_EQ(utilities().calls.size(), 6u);
    std::filesystem::remove_all(folder);
}

// delete_dataset calls delete only when the dataset allows it, and it reports success only for
// S_OK. S_FALSE counts as failure even though delete was called.
TEST_F(dataset_lookup, delete_needs_a_dataset_that_allows_it_and_an_exact_success)
{
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    utilities().paths[u"/d/x.gdb/roads"] = roads;

    roads->can_delete = false;
    EXPECT_FALSE(delete_dataset(u"/d/x.gdb/roads"));
    EXPECT_EQ(roads->delete_calls, 0);

    roads->can_delete = true;
    roads->delete_answer = S_FALSE;
    EXPECT_FALSE(delete_dataset(u"/d/x.gdb/roads"));
    roads->delete_answer = S_OK;
    EXPECT_TRUE(delete_dataset(u"/d/x.gdb/roads"));
    EXPECT_EQ(roads->delete_calls, 2);

    EXPECT_FALSE(delete_dataset(u"/d/x.gdb/rivers"));
    // The failed, refused and successful lookups leave the count at the test's and the map's
    // references.
    EXPECT_EQ(roads->refs(), 2u);
}

// In process the layer is found before the path. The layer is not asked to delete the feature
// class, so delete is never called and the result is false.
TEST_F(dataset_lookup, in_process_delete_asks_the_layer_found_which_deletes_nothing)
{
    in_process_mode = true;
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    utilities().layers[u"roads"] = testing::make_feature_layer(roads);
    utilities().paths[u"roads"] = roads;
    EXPECT_FALSE(delete_dataset(u"roads"));
    EXPECT_EQ(roads->delete_calls, 0);
}

// The API wraps the found dataset in a dataset_object. Its type name comes from the dataset's
// code, and dataset_of gives back the dataset interface.
TEST_F(dataset_lookup, open_dataset_through_the_api_wraps_what_is_found)
{
    host_api* api = nuvex_host_api_object();
    testing::fake_ptr<testing::fake_dataset> parcels = testing::make_feature_class(u"parcels");
    utilities().paths[u"/d/x.gdb/parcels"] = parcels;

    dataset_object* opened = api->open_dataset(u"/d/x.gdb/parcels");
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->type_name(), "FeatureClass");
    EXPECT_EQ(dataset_of(opened), static_cast<stelmar::dataset*>(parcels.p));
    EXPECT_TRUE(api->dataset_exists(u"/d/x.gdb/parcels"));
    // destroy(1) gives back the two references the object held and deletes the object.
    opened->destroy(1);
    EXPECT_EQ(parcels->refs(), 2u) << "the object gave back both its references";

    EXPECT_EQ(api->open_dataset(u"/d/x.gdb/rivers"), nullptr);
    // A path that finds nothing leaves last_error empty rather than setting a message.
    EXPECT_EQ(api->last_error(), u"") << "finding nothing writes no text";
    EXPECT_FALSE(api->delete_dataset(u"/d/x.gdb/rivers"));
    // dataset_of accepts null and gives null.
    EXPECT_EQ(dataset_of(nullptr), nullptr);
}

TEST_F(dataset_lookup, a_path_that_cannot_be_copied_fails_the_operation_and_loses_nothing)
{
    host_api* api = nuvex_host_api_object();
    testing::fake_ptr<testing::fake_dataset> table = testing::make_table();
    utilities().paths[u"/d/x.gdb"] = table;
    // Every allocation fails, the error text's included: the failure value
    // must come back all the same.
    winc_fail_allocations_after(0);
    dataset_object* opened = api->open_dataset(u"/d/x.gdb");
    const bool exists = api->dataset_exists(u"/d/nothing/here");
    const bool deleted = api->delete_dataset(u"/d/x.gdb");
    // -1 ends the forced failures so that the checks below allocate normally.
    winc_fail_allocations_after(-1);
    EXPECT_EQ(opened, nullptr);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(deleted);
    // The delete was never reached, and a count of 2 shows that the failed operations left no
    // extra reference behind.
    EXPECT_EQ(table->delete_calls, 0);
    EXPECT_EQ(table->refs(), 2u);
}

} // namespace
} // namespace tess
