// Datasets by path over the real stand-in host and GDAL: a file geodatabase
// with a feature dataset, tables and point, line and polygon classes with Z
// and M, a GeoPackage, a raster file and a plain folder, made afresh by the
// fixture generator for every test; and the host's open map for the lookups
// inside the host process.
#include "datasets/dataset_by_path.h"
#include "datasets/host_dataset_object.h"
#include "entry/nuvex_host_api.h"
#include "entry/process_mode.h"

#include "named_list_reading.h"
#include "open_map_fixture.h"
#include "opened_dataset.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using testing::entries_of;
using testing::list_entries;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::StartsWith;

// Takes over the VARIANT a call returns, so it is cleared when the holder leaves scope; the source
// is left empty by Attach, and the holder is the only owner.
CComVariant held(VARIANT value)
{
    CComVariant holder;
    holder.Attach(&value);
    return holder;
}

// Keys in the order the list holds them, which lets tests check both the set of keys and their
// order.
std::vector<std::string> keys_of(const VARIANT& list)
{
    std::vector<std::string> keys;
    for (const auto& entry : entries_of(list)) keys.push_back(entry.first);
    return keys;
}

// Gives "<missing>" for an absent key, so a failed comparison prints something readable instead of
// an empty value.
std::string value_of(const VARIANT& list, const std::string& key)
{
    for (const auto& [name, value] : entries_of(list))
        if (name == key) return value;
    return "<missing>";
}

class host_datasets : public ::testing::Test {
protected:
    // Runs once for the whole suite: one folder per process id under the temp directory, holding
    // an empty "plain" subfolder and the three generated stores that every test shares.
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("host-datasets-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "plain");
        generate("catalog-gdb", folder_ / "catalog.gdb");
        generate("gpkg", folder_ / "sample.gpkg");
        generate("tif", folder_ / "dem.tif");
    }
    // Removes the folder together with every store made in it, including any a test generated.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    // Each test enters a single-threaded apartment; TearDown pairs it with CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override
    {
        // Tests that look up layers switch the host into process mode, so it is reset here before
        // the next test runs.
        in_process_mode = false;
        CoUninitialize();
    }

    // Paths inside a store are written with forward slashes after the store's file name, such as
    // "catalog.gdb/network/parcels".
    static std::u16string path(const std::string& inside) { return wide(folder_ / inside); }

    // The fixture generator runs as a program of its own, so that GDAL comes
    // into this process only through the host.
    static void generate(const char* kind, const std::filesystem::path& target)
    {
        // The target is wrapped in single quotes so the shell passes it as one argument even if
        // the temp path has spaces.
        const std::string command = std::string(TESS_FIXTURES_TOOL) + " " + kind + " '" + target.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Shared by every test in the suite and set only in SetUpTestSuite.
    static inline std::filesystem::path folder_;
};

TEST_F(host_datasets, a_file_geodatabase_lists_its_datasets_in_the_hosts_order)
{
    opened_dataset gdb(path("catalog.gdb"));
    ASSERT_TRUE(gdb);
    EXPECT_STREQ(gdb->type_name(), "Container");
    EXPECT_FALSE(gdb->is_table());
    const children_list children = gdb->children();
    // Children come in the host's order, not sorted: the feature dataset first, then classes, then
    // tables.
    EXPECT_EQ(children.names, (std::vector<wide_string>{u"network", u"wells", u"zones", u"owners", u"visits"}));
    EXPECT_EQ(children.type_names,
              (std::vector<std::string>{"FeatureDataset", "FeatureClass", "FeatureClass", "Table", "Table"}));

    // A geodatabase tells its release last.
    CComVariant props = held(gdb->props());
    // Checked first so that the call to back() below never runs on an empty list.
    ASSERT_FALSE(keys_of(props).empty());
    EXPECT_EQ(keys_of(props).back(), "gdb_version");
    EXPECT_THAT(value_of(props, "gdb_version"), StartsWith("{major=int "));
    // A container has no shape or fields, so both come back as VT_NULL rather than empty lists.
    EXPECT_EQ(held(gdb->shape_info()).vt, VT_NULL);
    EXPECT_EQ(held(gdb->fields()).vt, VT_NULL);
}

TEST_F(host_datasets, a_feature_dataset_lists_its_feature_classes)
{
    opened_dataset network(path("catalog.gdb/network"));
    ASSERT_TRUE(network);
    EXPECT_STREQ(network->type_name(), "FeatureDataset");
    const children_list children = network->children();
    EXPECT_EQ(children.names, (std::vector<wide_string>{u"parcels", u"roads"}));
    EXPECT_EQ(children.type_names, (std::vector<std::string>{"FeatureClass", "FeatureClass"}));
    // The feature dataset carries the spatial reference of the classes it holds.
    EXPECT_EQ(value_of(held(network->sr()), "WKID"), "int 26911");
}

TEST_F(host_datasets, feature_classes_describe_fields_shape_extent_and_spatial_reference)
{
    opened_dataset parcels(path("catalog.gdb/network/parcels"));
    ASSERT_TRUE(parcels);
    EXPECT_STREQ(parcels->type_name(), "FeatureClass");
    EXPECT_TRUE(parcels->is_feature_class());
    // A feature class also counts as a table, so is_table is true for it as well.
    EXPECT_TRUE(parcels->is_table());
    // Each value is rendered as its variant type followed by its content, so every field type name
    // here arrives as text.
    EXPECT_EQ(entries_of(held(parcels->fields())), (list_entries{{"OBJECTID", "text OID"},
                                                                 {"Shape", "text Geometry"},
                                                                 {"name", "text String"},
                                                                 {"value", "text Double"},
                                                                 {"count", "text Integer"},
                                                                 {"day", "text Date"}}));
    CComVariant shape = held(parcels->shape_info());
    EXPECT_EQ(keys_of(shape), (std::vector<std::string>{"type", "hasZ", "hasM", "WKT", "WKID"}));
    EXPECT_EQ(value_of(shape, "type"), "text Polygon");
    // VARIANT_TRUE is -1, so a true flag renders as "bool -1" and a false one as "bool 0".
    EXPECT_EQ(value_of(shape, "hasZ"), "bool -1");
    EXPECT_EQ(value_of(shape, "hasM"), "bool -1");
    EXPECT_THAT(value_of(shape, "WKT"), HasSubstr("UTM"));
    EXPECT_EQ(value_of(shape, "WKID"), "int 26911");
    // Five rows, each a triangle of 50 m from (500000 + 100 i, 3760000 + 100 i).
    EXPECT_EQ(entries_of(held(parcels->extent())),
              (list_entries{{"xmin", "real 500000"}, {"ymin", "real 3.76e+06"}, {"xmax", "real 500450"},
                            {"ymax", "real 3.76045e+06"}}));
    EXPECT_EQ(value_of(held(parcels->sr()), "WKID"), "int 26911");
    EXPECT_TRUE(parcels->children().names.empty());

    // Every other Z/M combination and both stores: roads has Z only, wells has M only, zones and
    // the GeoPackage points have neither.
    const struct {
        const char* path;
        const char* type;
        const char* has_z;
        const char* has_m;
        const char* wkid;
    } classes[] = {
        {"catalog.gdb/network/roads", "text Polyline", "bool -1", "bool 0", "int 26911"},
        {"catalog.gdb/wells", "text Point", "bool 0", "bool -1", "int 4326"},
        {"catalog.gdb/zones", "text Polygon", "bool 0", "bool 0", "int 4326"},
        {"sample.gpkg/points", "text Point", "bool 0", "bool 0", "int 4326"},
    };
    for (const auto& c : classes) {
        opened_dataset feature_class(path(c.path));
        ASSERT_TRUE(feature_class) << c.path;
        CComVariant described = held(feature_class->shape_info());
        EXPECT_EQ(value_of(described, "type"), c.type) << c.path;
        EXPECT_EQ(value_of(described, "hasZ"), c.has_z) << c.path;
        EXPECT_EQ(value_of(described, "hasM"), c.has_m) << c.path;
        EXPECT_EQ(value_of(described, "WKID"), c.wkid) << c.path;
    }
}

TEST_F(host_datasets, a_table_has_fields_but_no_shape_extent_or_spatial_reference)
{
    // The same checks hold for a table in the geodatabase and for one in the GeoPackage.
    for (const char* table_path : {"catalog.gdb/owners", "sample.gpkg/plain"}) {
        opened_dataset table(path(table_path));
        ASSERT_TRUE(table) << table_path;
        EXPECT_STREQ(table->type_name(), "Table");
        EXPECT_TRUE(table->is_table());
        EXPECT_FALSE(table->is_feature_class());
        CComVariant fields = held(table->fields());
        EXPECT_THAT(entries_of(fields), ::testing::Contains(Pair("name", "text String"))) << table_path;
        // No field may be of geometry type, and every value in the list must be a string.
        EXPECT_THAT(entries_of(fields), ::testing::Not(::testing::Contains(Pair(::testing::_, "text Geometry"))));
        EXPECT_EQ(testing::values_type(fields), VT_BSTR);
        EXPECT_EQ(held(table->shape_info()).vt, VT_NULL);
        EXPECT_EQ(held(table->extent()).vt, VT_NULL);
        EXPECT_EQ(held(table->sr()).vt, VT_NULL);
    }
}

TEST_F(host_datasets, a_geopackage_a_raster_file_and_a_plain_folder)
{
    opened_dataset gpkg(path("sample.gpkg"));
    ASSERT_TRUE(gpkg);
    EXPECT_STREQ(gpkg->type_name(), "Container");
    const children_list children = gpkg->children();
    // GeoPackage children also follow store order: the feature class first, then the table.
    EXPECT_EQ(children.names, (std::vector<wide_string>{u"points", u"plain"}));
    EXPECT_EQ(children.type_names, (std::vector<std::string>{"FeatureClass", "Table"}));

    opened_dataset dem(path("dem.tif"));
    ASSERT_TRUE(dem);
    EXPECT_STREQ(dem->type_name(), "RasterDataset");
    EXPECT_FALSE(dem->is_table());
    // 64 x 48 cells of 30 m from the upper-left corner (500000, 4100000).
    EXPECT_EQ(entries_of(held(dem->extent())), (list_entries{{"xmin", "real 500000"}, {"ymin", "real 4.09856e+06"},
                                                             {"xmax", "real 501920"}, {"ymax", "real 4.1e+06"}}));
    EXPECT_EQ(value_of(held(dem->sr()), "WKID"), "int 32611");
    EXPECT_EQ(held(dem->fields()).vt, VT_NULL);

    // The test folder itself, opened as a container; only the three stores count as children, and
    // the empty "plain" folder is left out.
    opened_dataset folder(wide(folder_));
    ASSERT_TRUE(folder);
    EXPECT_STREQ(folder->type_name(), "Container");
    const children_list files = folder->children();
    EXPECT_EQ(files.names, (std::vector<wide_string>{u"catalog.gdb", u"sample.gpkg", u"dem.tif"}));
    EXPECT_EQ(files.type_names, (std::vector<std::string>{"Container", "Container", "RasterDataset"}));
}

TEST_F(host_datasets, exists_and_delete_over_real_stores)
{
    host_api* api = nuvex_host_api_object();
    // dataset_exists also accepts a plain file-system folder, even though it cannot be opened as a
    // dataset.
    EXPECT_TRUE(api->dataset_exists(path("plain"))) << "a folder that is no dataset exists in the file system";
    EXPECT_TRUE(api->dataset_exists(path("catalog.gdb/network/roads"))) << "found by the host";
    EXPECT_TRUE(api->dataset_exists(path("sample.gpkg/points")));
    EXPECT_FALSE(api->dataset_exists(path("catalog.gdb/rivers")));
    EXPECT_FALSE(api->dataset_exists(path("nothing/at/all")));
    // A class missing from an existing store cannot be opened and yields null.
    EXPECT_EQ(api->open_dataset(path("catalog.gdb/rivers")), nullptr);

    // Deletions go to a fresh copy, so the shared sample.gpkg stays whole for the other tests.
    generate("gpkg", folder_ / "scratch.gpkg");
    EXPECT_TRUE(api->delete_dataset(path("scratch.gpkg/plain")));
    EXPECT_FALSE(api->dataset_exists(path("scratch.gpkg/plain")));
    EXPECT_TRUE(api->dataset_exists(path("scratch.gpkg/points")));
    // A second delete of the same table reports failure rather than success.
    EXPECT_FALSE(api->delete_dataset(path("scratch.gpkg/plain"))) << "gone already";
    EXPECT_FALSE(api->delete_dataset(path("nothing/at/all")));
}

// The host's open map, as the host application fills it.
class open_map_datasets : public with_open_map<host_datasets> {
};

// Layers point at real datasets by path; name lookup works only once process mode is on.
TEST_F(open_map_datasets, layers_are_found_by_name_only_inside_the_host)
{
    add_layer(u"Parcels", stelmar::layer_kind::feature, path("catalog.gdb/network/parcels"));
    add_layer(u"Elevation", stelmar::layer_kind::raster, path("dem.tif"));
    EXPECT_EQ(nuvex_host_api_object()->open_dataset(u"Parcels"), nullptr) << "standalone: no layer lookup";

    // From here on, names are looked up first in the host's open map.
    in_process_mode = true;
    opened_dataset parcels(u"Parcels");
    ASSERT_TRUE(parcels);
    EXPECT_STREQ(parcels->type_name(), "FeatureClass");
    EXPECT_TRUE(parcels->is_feature_class());
    EXPECT_EQ(value_of(held(parcels->shape_info()), "type"), "text Polygon");
    // The opened object is the map's layer itself, not the dataset behind it.
    EXPECT_TRUE(CComQIPtr<stelmar::layer>(static_cast<host_dataset_object*>(parcels.object)->opened()))
        << "the layer stays what was opened";
    EXPECT_TRUE(parcels->children().names.empty());

    opened_dataset elevation(u"Elevation");
    ASSERT_TRUE(elevation);
    EXPECT_STREQ(elevation->type_name(), "RasterDataset");
    EXPECT_EQ(value_of(held(elevation->sr()), "WKID"), "int 32611");

    // Paths still resolve inside the host.
    opened_dataset wells(path("catalog.gdb/wells"));
    EXPECT_TRUE(wells);
}

TEST_F(open_map_datasets, an_invalid_layer_hides_the_dataset_of_its_name)
{
    const std::u16string wells = path("catalog.gdb/wells");
    // The layer's name is the wells path itself, and it is added with its last flag off, so its
    // name shadows the path.
    add_layer(wells, stelmar::layer_kind::feature, wells, false);
    add_layer(u"Broken", stelmar::layer_kind::feature, path("catalog.gdb/missing"));
    in_process_mode = true;
    EXPECT_EQ(nuvex_host_api_object()->open_dataset(wells), nullptr);
    // A layer whose data source is missing is reported as absent.
    EXPECT_FALSE(nuvex_host_api_object()->dataset_exists(u"Broken"));
    // In process mode the name matches the invalid layer, and the path check finds no file of that
    // name.
    EXPECT_FALSE(nuvex_host_api_object()->dataset_exists(wells)) << "a class inside a store is no file of its own";

    // Outside the host the same text opens through the path again.
    in_process_mode = false;
    opened_dataset standalone(wells);
    ASSERT_TRUE(standalone);
    EXPECT_STREQ(standalone->type_name(), "FeatureClass");
}

TEST_F(open_map_datasets, a_map_member_is_found_as_it_is)
{
    CComPtr<IUnknown> owners;
    {
        CComPtr<stelmar::geoprocessing_utilities> utilities;
        ASSERT_EQ(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, 0x17), S_OK);
        // The BSTR is built from the length and the data, so no terminating null is needed in the
        // source string.
        CComBSTR owners_path(static_cast<int>(path("catalog.gdb/owners").size()), path("catalog.gdb/owners").data());
        ASSERT_EQ(utilities->open_from_path(owners_path, &owners), S_OK);
    }
    CComBSTR name(u"Owners table");
    // Added as a plain map member, not as a layer.
    ASSERT_EQ(map->add_member(name, owners), S_OK);
    in_process_mode = true;
    opened_dataset member(u"Owners table");
    ASSERT_TRUE(member);
    EXPECT_STREQ(member->type_name(), "Table");
    // The member opens as the object that was added, and the opened object is kept.
    EXPECT_TRUE(static_cast<host_dataset_object*>(member.object)->opened() != nullptr);
}

} // namespace
} // namespace tess
