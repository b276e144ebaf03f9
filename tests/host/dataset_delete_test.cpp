// Deleting datasets through the host, and the one GDAL handle that all
// objects of a store share.
#include "dataset_test_support.h"

#include "fixtures.h"

#include <gdal_priv.h>
#include <unistd.h>

namespace {

using namespace host_test;
using children = std::vector<child>;

class dataset_delete : public dataset_test {
protected:
    // Expects the object to answer the dataset interface. Anything other than VARIANT_TRUE counts
    // as false.
    static bool can_delete(IUnknown* object)
    {
        CComQIPtr<stelmar::dataset> dataset(object);
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(dataset->get_can_delete(&flag), S_OK);
        return flag == VARIANT_TRUE;
    }

    static HRESULT remove(IUnknown* object) { return CComQIPtr<stelmar::dataset>(object)->delete_dataset(); }

    // GDAL datasets open in this process on `path`.
    static int handles_on(const std::string& path)
    {
        int count = 0, found = 0;
        GDALDataset** open = GDALDataset::GetOpenDatasets(&count);
        for (int i = 0; i < count; ++i)
            if (path == open[i]->GetDescription()) ++found;
        return found;
    }
};

TEST_F(dataset_delete, tables_and_feature_classes_leave_their_store)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    fixtures::make_geopackage(path("places.gpkg"));
    for (const char* relative : {"catalog.gdb/owners", "catalog.gdb/network/roads", "places.gpkg/points"}) {
        SCOPED_TRACE(relative);
        CComPtr<IUnknown> object = open(path(relative));
        ASSERT_TRUE(object);
        EXPECT_TRUE(can_delete(object));
        EXPECT_EQ(remove(object), S_OK) << error_text();
        HRESULT hr = E_FAIL;
        // After deletion, opening the path gives no object and S_FALSE rather than a failure code.
        EXPECT_EQ(open(path(relative), &hr).p, nullptr);
        EXPECT_EQ(hr, S_FALSE);

        // The object outlives its data and says so.
        CComPtr<stelmar::fields> fields;
        // The host object survives the deletion. Calls on it fail with a "no longer exists" text,
        // it reports that it cannot be deleted, and a second delete fails.
        EXPECT_TRUE(FAILED(CComQIPtr<stelmar::table>(object)->get_fields(&fields)));
        EXPECT_NE(error_text().find("no longer exists"), std::string::npos);
        EXPECT_FALSE(can_delete(object));
        EXPECT_TRUE(FAILED(remove(object)));
    }
    // Only the entries not deleted in the loop remain in each store.
    EXPECT_EQ(children_of(open(path("catalog.gdb"))),
              (children{{"network", 4}, {"wells", 5}, {"zones", 5}, {"visits", 10}}));
    EXPECT_EQ(children_of(open(path("places.gpkg"))), (children{{"plain", 10}}));
}

TEST_F(dataset_delete, a_feature_dataset_goes_with_its_feature_classes)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    {
        CComPtr<IUnknown> network = open(path("catalog.gdb/network"));
        EXPECT_TRUE(can_delete(network));
        ASSERT_EQ(remove(network), S_OK) << error_text();
        // parcels, opened through the store root, is also gone, which shows the members went with
        // the feature dataset.
        EXPECT_EQ(open(path("catalog.gdb/network")).p, nullptr);
        EXPECT_EQ(open(path("catalog.gdb/parcels")).p, nullptr);
    }
    // A fresh handle reads the catalog from disk: the entry is gone there too,
    // and GDAL still reads the geodatabase.
    const children rest{{"wells", 5}, {"zones", 5}, {"owners", 10}, {"visits", 10}};
    // All objects from the block above are released, so no handle stays open, and the next open
    // reads the catalog from disk rather than from a shared handle.
    ASSERT_EQ(handles_on(path("catalog.gdb")), 0);
    EXPECT_EQ(children_of(open(path("catalog.gdb"))), rest);
    GDALDatasetUniquePtr reread(GDALDataset::Open(path("catalog.gdb").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(reread);
    // The four remaining layers still open in GDAL, and no group is left for the deleted dataset.
    EXPECT_EQ(reread->GetLayerCount(), 4);
    EXPECT_TRUE(reread->GetRootGroup()->GetGroupNames().empty());
}

TEST_F(dataset_delete, whole_stores_and_raster_files_leave_the_folder)
{
    fixtures::make_data_folder(path("data"));
    for (const char* relative : {"data/survey.gdb", "data/places.gpkg", "data/elevation.tif"}) {
        SCOPED_TRACE(relative);
        CComPtr<IUnknown> object = open(path(relative));
        ASSERT_TRUE(object);
        EXPECT_TRUE(can_delete(object));
        EXPECT_EQ(remove(object), S_OK) << error_text();
        // Whole stores and a raster file are removed from disk, and the object left behind can no
        // longer be deleted.
        EXPECT_FALSE(std::filesystem::exists(path(relative)));
        EXPECT_FALSE(can_delete(object));
    }
    // The unrelated text file stays in the folder, yet the folder lists no children, so such files
    // are not reported as datasets.
    EXPECT_TRUE(std::filesystem::exists(path("data/notes.txt")));
    EXPECT_EQ(children_of(open(path("data"))), children{});

    // A store made again at a deleted path is a new store.
    fixtures::make_geopackage(path("data/places.gpkg"));
    // A store created again at the deleted path opens normally, with its points layer found
    // afresh.
    EXPECT_EQ(type_of(open(path("data/places.gpkg/points"))), 5);
}

TEST_F(dataset_delete, read_only_stores_refuse)
{
    // The test relies on permission bits that the root user ignores, so it is skipped when running
    // as root.
    if (geteuid() == 0) GTEST_SKIP() << "root writes through read-only permissions";
    fixtures::make_catalog_gdb(path("ro/catalog.gdb"));
    // Write permission is removed from the geodatabase folder, and owner write from its parent, so
    // neither the store nor anything in it can be deleted.
    std::filesystem::permissions(path("ro/catalog.gdb"),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    for (const char* relative : {"ro/catalog.gdb", "ro/catalog.gdb/owners", "ro/catalog.gdb/network"}) {
        SCOPED_TRACE(relative);
        CComPtr<IUnknown> object = open(path(relative));
        ASSERT_TRUE(object) << error_text();
        EXPECT_FALSE(can_delete(object));
        EXPECT_TRUE(FAILED(remove(object)));
    }
    // All five children are still there after every refused delete.
    EXPECT_EQ(children_of(open(path("ro/catalog.gdb"))).size(), 5u);
    // Restores write permission on "ro" so the fixture can clean the folder up afterwards.
    std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

TEST_F(dataset_delete, the_objects_of_one_store_share_one_handle)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    const std::string gdb = path("catalog.gdb");
    {
        CComPtr<IUnknown> workspace = open(gdb);
        CComPtr<IUnknown> wells = open(gdb + "/wells");
        CComPtr<IUnknown> roads = open(gdb + "/network/roads");
        CComPtr<IUnknown> network = open(gdb + "/network");
        // A trailing slash still names the same store and reuses its handle.
        CComPtr<IUnknown> again = open(gdb + "/");
        // Five objects opened from one store share a single GDAL handle.
        EXPECT_EQ(handles_on(gdb), 1);

        // A change through one object shows through every other.
        ASSERT_EQ(remove(wells), S_OK);
        // The delete through wells shows at once through the workspace object, whose child count
        // drops from five to four.
        EXPECT_EQ(children_of(workspace).size(), 4u);
    }
    // The handle closes once the last object of the store is released at the end of the block.
    EXPECT_EQ(handles_on(gdb), 0);
}

} // namespace
