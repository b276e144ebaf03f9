// Buffered rows reach a GeoPackage in batches, whoever made the store and
// however the host came to hold it: the commits SQLite makes are counted.
#include "sqlite_commits.h"
#include "writing_test_support.h"

#include <functional>

namespace writing_test {
namespace {

using namespace stelmar::field_type;

using host_test::sqlite_commits;

// Counts the SQLite commits a GeoPackage receives while buffered rows are inserted into it, for
// stores reached four different ways, to show that rows are committed in batches of
// rows_per_commit whatever the store's origin. SetUp starts sqlite_commits watching before any
// store is made. commits_of_write sets the batch size through the store's workspace setting, then
// inserts rows through a buffered cursor. It counts commits from just before the first insert
// until the last reference to the store is released. make_with_gdal writes a store directly with
// GDAL, as another program would.
class commit_batches : public writing_test {
protected:
    void SetUp() override
    {
        writing_test::SetUp();
        sqlite_commits::watch();
    }

    // A GeoPackage as another program leaves it: one layer with a row.
    void make_with_gdal(const std::string& file)
    {
        // The driver can only be found by name after the drivers are registered.
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        // Zero size and GDT_Unknown, because the file holds vector layers only.
        gdal_ptr made(driver->Create(path(file).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_NE(made, nullptr);
        OGRLayer* layer = made->CreateLayer("old", nullptr, wkbPoint, nullptr);
        OGRFieldDefn n("n", OFTInteger);
        ASSERT_EQ(layer->CreateField(&n), OGRERR_NONE);
        OGRFeature row(layer->GetLayerDefn());
        row.SetGeometry(std::make_unique<OGRPoint>(1, 2).get());
        ASSERT_EQ(layer->CreateFeature(&row), OGRERR_NONE);
    }

    // Commits into `file` from the first of `rows` buffered rows written into
    // `dataset` until the store is closed: the rows, the cursor's flush when
    // `flush`, and whatever the driver leaves for the end.
    long commits_of_write(const std::string& file, CComPtr<IUnknown> dataset, int rows, bool flush)
    {
        // The batch size is set through a separate, freshly opened object for the same file,
        // before any row is written.
        CComQIPtr<stelmar::workspace_setting>(open(path(file)))->put_rows_per_commit(rows_per_commit);
        CComPtr<stelmar::insert_cursor> cursor;
        CComPtr<stelmar::row_buffer> buffer;
        CComQIPtr<stelmar::table> table(dataset);
        // After this, table holds the only reference, so releasing it is the point at which the
        // store closes.
        dataset.Release();
        EXPECT_TRUE(table);
        if (!table) return -1;
        EXPECT_EQ(table->insert(VARIANT_TRUE, &cursor), S_OK) << error_text();
        EXPECT_EQ(table->create_row_buffer(&buffer), S_OK) << error_text();
        // Null for a plain table, in which case no geometry is put.
        CComQIPtr<stelmar::feature_buffer> shape(buffer);
        CComPtr<stelmar::geometry> point = plexcore_geometry("POINT (3 4)");
        // The count starts after the cursor and buffer exist, so creating them is not included.
        const long before = sqlite_commits::of(path(file));
        for (int i = 0; i < rows; ++i) {
            if (shape) {
                EXPECT_EQ(shape->put_shape(point), S_OK) << error_text();
            }
            EXPECT_EQ(cursor->insert_row(buffer, nullptr), S_OK) << error_text();
        }
        if (flush) {
            EXPECT_EQ(cursor->flush(), S_OK) << error_text();
        }
        // Releasing everything leaves the store with no holders, so any rows still pending are
        // committed before the count is taken.
        shape.Release();
        buffer.Release();
        cursor.Release();
        table.Release(); // the store's last object
        return sqlite_commits::of(path(file)) - before;
    }

    static constexpr LONG rows_per_commit = 100;
};

constexpr int rows = 250; // two full batches and the flush

TEST_F(commit_batches, every_store_takes_buffered_rows_in_batches)
{
    const shape_def points{stelmar::geometry_type::point, false, false, 4326};
    const struct {
        const char* name;
        const char* layer;
        int rows_before;
        std::function<CComPtr<IUnknown>(const std::string&)> target;
    } cases[] = {
        {"a new feature class in a store the factory just made", "points", 0,
         [&](const std::string& file) -> CComPtr<IUnknown> {
             return CComPtr<IUnknown>(create_feature_class(make_store(file), "points", points, {{"n", integer}}));
         }},
        {"a new feature class in a store another program made", "points", 0,
         [&](const std::string& file) -> CComPtr<IUnknown> {
             make_with_gdal(file);
             return CComPtr<IUnknown>(create_feature_class(open(path(file)), "points", points, {{"n", integer}}));
         }},
        {"the existing layer of a store another program made", "old", 1,
         [&](const std::string& file) -> CComPtr<IUnknown> {
             make_with_gdal(file);
             return open(path(file + "/old"));
         }},
        {"a new table in a store an earlier session of the host wrote", "later", 0,
         [&](const std::string& file) -> CComPtr<IUnknown> {
             // The first store object, used to create "earlier", is not kept, so the table "later"
             // is created in a freshly opened store.
             create_table(make_store(file), "earlier", {{"n", integer}});
             return CComPtr<IUnknown>(create_table(CComQIPtr<stelmar::workspace>(open(path(file))), "later", {{"n", integer}}));
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (const bool flush : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (flush ? ", flushed" : ", left to the store's close"));
            // Every case and flush choice gets its own file, so no count includes another run's
            // commits.
            const std::string file = "store" + std::to_string(index++) + ".gpkg";
            CComPtr<IUnknown> dataset = c.target(file);
            ASSERT_NE(dataset, nullptr) << error_text();
            // With 250 rows and 100 per commit, batches commit at rows 100 and 200 as they fill.
            // The last 50 rows commit once, either at the flush or at close, so 250 / 100 + 1 = 3
            // commits either way.
            EXPECT_EQ(commits_of_write(file, std::move(dataset), rows, flush), rows / rows_per_commit + 1);
            // The written rows plus those already present: one row in the layer that
            // make_with_gdal made.
            EXPECT_EQ(features_of(*open_plain(path(file)), c.layer).size(), std::size_t(rows + c.rows_before));
        }
    }
}

} // namespace
} // namespace writing_test
