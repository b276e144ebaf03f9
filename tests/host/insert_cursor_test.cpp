// Storing rows: values of every kind and shapes from shape buffers, read back
// by plain OGR; buffering, flushes and releases; rows that survive a writer
// that never closes; a store reopened for writing.
#include "writing_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>

namespace writing_test {
namespace {

using namespace stelmar::field_type;

// Holds the three objects one row insert needs: the table queried from the dataset, an insert
// cursor, and a row buffer made by the same table. Setup failures are reported with EXPECT rather
// than ASSERT, so a failed call leaves a member null and the test goes on.
struct writer {
    CComPtr<stelmar::table> table;
    CComPtr<stelmar::insert_cursor> cursor;
    CComPtr<stelmar::row_buffer> buffer;

    writer(IUnknown* dataset, bool buffered = true) : table(CComQIPtr<stelmar::table>(dataset))
    {
        // `buffered` chooses between VARIANT_TRUE and VARIANT_FALSE; the edit-operations test
        // below shows that an unbuffered cursor makes each row visible to another reader at once.
        EXPECT_EQ(table->insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor), S_OK) << error_text();
        EXPECT_EQ(table->create_row_buffer(&buffer), S_OK) << error_text();
    }

    // The HRESULT is passed back unchanged so that tests can tell S_OK, S_FALSE and E_INVALIDARG
    // apart.
    HRESULT put(LONG index, const CComVariant& value) { return buffer->put_value(index, value); }

    // Inserts the buffer's current values and returns the object id reported by the cursor. The
    // buffer is not cleared, so the next store repeats every value that was not put again. The
    // returned lVal is only meaningful when the VT_I4 check passes.
    LONG store()
    {
        CComVariant oid;
        EXPECT_EQ(cursor->insert_row(buffer, &oid), S_OK) << error_text();
        EXPECT_EQ(oid.vt, VT_I4);
        return oid.lVal;
    }
};

// Builds a VT_DATE variant from an OLE day count by making a double variant and changing its tag.
// DATE is a double stored in the same union, so the number is unchanged.
CComVariant ole_date(double ole)
{
    CComVariant value(ole);
    value.vt = VT_DATE;
    return value;
}

// Parameterised by the name of the store file. The instantiation below runs it once each for .gdb,
// .gpkg and .sqlite.
class insert_rows : public writing_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(insert_rows, values_of_every_kind_are_stored_as_given)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    auto table = create_table(workspace, "typed",
                              {{"whole", integer}, {"real", double_}, {"text", string, 8}, {"when", date},
                               {"small", small_integer}, {"single", single}, {"flag", integer}});
    writer w(table);
    CComPtr<stelmar::fields> fields;
    ASSERT_EQ(w.buffer->get_fields(&fields), S_OK);
    LONG count = 0;
    fields->get_field_count(&count);
    // Seven fields are declared but eight are counted, because index 0 holds the object id. That
    // is why the user fields start at 1 below.
    EXPECT_EQ(count, 8);

    // 2024-02-29 13:45:30.250, and 1899-12-29 06:00 (day -1, a quarter on).
    const double leap_day = 45351.0 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0;
    // Index 0 takes the value with S_FALSE and does not use it: the first store still returns id
    // 1.
    EXPECT_EQ(w.put(0, CComVariant(99)), S_FALSE) << "object ids are the store's";
    EXPECT_EQ(w.put(1, CComVariant(-7)), S_OK);
    EXPECT_EQ(w.put(2, CComVariant(2.5)), S_OK);
    // The text field is 8 wide. "größe" has five characters and fits; "ninechars" below has nine
    // and is refused.
    EXPECT_EQ(w.put(3, CComVariant(u"größe")), S_OK);
    EXPECT_EQ(w.put(4, ole_date(leap_day)), S_OK);
    EXPECT_EQ(w.put(5, CComVariant(short(12))), S_OK);
    EXPECT_EQ(w.put(6, CComVariant(0.5f)), S_OK);
    EXPECT_EQ(w.put(7, CComVariant(true)), S_OK);
    // The first row gets id 1, and each later store gets the next number: 2 and 3 below.
    EXPECT_EQ(w.store(), 1);
    // The buffer keeps its values; nulls and conversions replace some.
    EXPECT_EQ(w.put(1, CComVariant(u"42")), S_OK);
    CComVariant null;
    null.vt = VT_NULL;
    // VT_NULL clears "real" for row 2. The GDAL check below reads that field as null.
    EXPECT_EQ(w.put(2, null), S_OK);
    EXPECT_EQ(w.put(4, ole_date(-1.25)), S_OK);
    EXPECT_EQ(w.store(), 2);
    // Refused values change nothing.
    EXPECT_EQ(w.put(3, CComVariant(u"ninechars")), E_INVALIDARG) << "longer than the field";
    EXPECT_EQ(w.put(1, CComVariant(u"many")), E_INVALIDARG);
    // Index 8 is one past the last of the eight fields, and -1 is below the first; both are out of
    // range.
    EXPECT_EQ(w.put(8, CComVariant(1)), E_INVALIDARG);
    EXPECT_EQ(w.put(-1, CComVariant(1)), E_INVALIDARG);
    EXPECT_EQ(w.store(), 3);
    // Flushes so that the separate GDAL connection opened next sees all three rows.
    ASSERT_EQ(w.cursor->flush(), S_OK);

    gdal_ptr plain = open_plain(path(file));
    ASSERT_NE(plain, nullptr);
    const auto rows = features_of(*plain, "typed");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->GetFID(), 1);
    EXPECT_EQ(rows[0]->GetFieldAsInteger("whole"), -7);
    EXPECT_EQ(rows[0]->GetFieldAsDouble("real"), 2.5);
    EXPECT_STREQ(rows[0]->GetFieldAsString("text"), "größe");
    EXPECT_EQ(rows[0]->GetFieldAsInteger("small"), 12);
    EXPECT_EQ(rows[0]->GetFieldAsDouble("single"), 0.5);
    EXPECT_EQ(rows[0]->GetFieldAsInteger("flag"), -1) << "VT_BOOL true converts to -1";
    int y, mo, d, h, mi, tz;
    float s;
    ASSERT_TRUE(rows[0]->GetFieldAsDateTime(rows[0]->GetFieldIndex("when"), &y, &mo, &d, &h, &mi, &s, &tz));
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{2024, 2, 29, 13, 45}));
    // A file geodatabase keeps whole seconds (as OpenFileGDB writes dates).
    EXPECT_NEAR(s, file.ends_with(".gdb") ? 30.0 : 30.25, 1e-3);
    EXPECT_EQ(rows[1]->GetFieldAsInteger("whole"), 42);
    EXPECT_TRUE(rows[1]->IsFieldNull(rows[1]->GetFieldIndex("real")));
    ASSERT_TRUE(rows[1]->GetFieldAsDateTime(rows[1]->GetFieldIndex("when"), &y, &mo, &d, &h, &mi, &s, &tz));
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{1899, 12, 29, 6, 0}));
    EXPECT_STREQ(rows[2]->GetFieldAsString("text"), "größe");
    EXPECT_EQ(rows[2]->GetFieldAsInteger("whole"), 42);
}

TEST_P(insert_rows, nulls_in_fields_that_take_none_store_the_defaults)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    // Each field is created with a fourth value of false, which the test name reads as not
    // accepting nulls. Putting VT_NULL still succeeds, and the stored row holds 0, 0.0 and "" in
    // those fields.
    auto table = create_table(workspace, "strict",
                              {{"n", integer, 0, false}, {"x", double_, 0, false}, {"s", string, 0, false}});
    writer w(table);
    CComVariant null;
    null.vt = VT_NULL;
    // Indices 1 to 3 skip the object id at 0.
    for (LONG i = 1; i <= 3; ++i) EXPECT_EQ(w.put(i, null), S_OK);
    w.store();
    w.cursor->flush();
    gdal_ptr plain = open_plain(path(file));
    const auto rows = features_of(*plain, "strict");
    ASSERT_EQ(rows.size(), 1u);
    for (const char* name : {"n", "x", "s"}) {
        const int i = rows[0]->GetFieldIndex(name);
        EXPECT_TRUE(rows[0]->IsFieldSetAndNotNull(i)) << name;
    }
    EXPECT_EQ(rows[0]->GetFieldAsInteger("n"), 0);
    EXPECT_EQ(rows[0]->GetFieldAsDouble("x"), 0.0);
    EXPECT_STREQ(rows[0]->GetFieldAsString("s"), "");
}

TEST_P(insert_rows, shapes_from_shape_buffers_are_stored_with_their_z_and_m)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    // Each case creates its own feature class. For most cases `stored` equals `wkt`; only the
    // polygon differs, coming back from GDAL as a MULTIPOLYGON.
    const struct {
        const char* layer;
        shape_def shape;
        const char* wkt;      // what the writer imports
        const char* stored;   // what OGR reads back
    } cases[] = {
        {"wells", {stelmar::geometry_type::point, true, true, 4326}, "POINT ZM (1 2 3 4)", "POINT ZM (1 2 3 4)"},
        {"flat", {stelmar::geometry_type::point}, "POINT (5 6)", "POINT (5 6)"},
        {"sites", {stelmar::geometry_type::multipoint, true}, "MULTIPOINT Z ((1 2 3),(4 5 6))",
         "MULTIPOINT Z ((1 2 3),(4 5 6))"},
        {"roads", {stelmar::geometry_type::polyline, false, true}, "MULTILINESTRING M ((0 0 1,1 1 2),(5 5 3,6 6 4))",
         "MULTILINESTRING M ((0 0 1,1 1 2),(5 5 3,6 6 4))"},
        {"zones", {stelmar::geometry_type::polygon, true, false, 3857},
         "POLYGON Z ((0 0 1,0 10 1,10 10 1,10 0 1,0 0 1),(2 2 1,4 2 1,4 4 1,2 4 1,2 2 1))",
         "MULTIPOLYGON Z (((0 0 1,0 10 1,10 10 1,10 0 1,0 0 1),(2 2 1,4 2 1,4 4 1,2 4 1,2 2 1)))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        auto made = create_feature_class(workspace, c.layer, c.shape, {{"n", integer}});
        writer w(made);
        // The shape is set through a second interface queried from the row buffer. A table's
        // buffer lacks that interface, as the check further down shows.
        CComQIPtr<stelmar::feature_buffer> shape(w.buffer);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->put_shape(plexcore_geometry(c.wkt)), S_OK) << error_text();
        EXPECT_EQ(w.store(), 1);
        // The geometry field's value is the other way in; an empty one too.
        auto empty = create<stelmar::geometry_factory>(stelmar::clsid::geometry_factory);
        CComPtr<stelmar::geometry> none;
        empty->create_geometry(c.shape.type, &none);
        EXPECT_EQ(w.put(1, CComVariant(static_cast<IUnknown*>(none.p))), S_OK) << error_text();
        EXPECT_EQ(w.store(), 2);
    }
    // A shape of another type, or not a geometry, is refused.
    writer roads(open(path(file + "/roads")));
    CComQIPtr<stelmar::feature_buffer> shape(roads.buffer);
    EXPECT_EQ(shape->put_shape(plexcore_geometry("POINT (1 2)")), E_INVALIDARG);
    // The table object is an IUnknown that is not a geometry, and the integer is not an object at
    // all; both are refused at the geometry index.
    EXPECT_EQ(roads.put(1, CComVariant(static_cast<IUnknown*>(roads.table.p))), E_INVALIDARG);
    EXPECT_EQ(roads.put(1, CComVariant(3)), E_INVALIDARG);
    // Tables have no shape.
    writer table(create_table(workspace, "plain", {}));
    EXPECT_FALSE(host_test::answers<stelmar::feature_buffer>(table.buffer));
    workspace.Release();
    roads.cursor.Release();

    gdal_ptr plain = open_plain(path(file));
    for (const auto& c : cases) {
        const auto rows = features_of(*plain, c.layer);
        ASSERT_EQ(rows.size(), 2u) << c.layer;
        char* wkt = nullptr;
        ASSERT_NE(rows[0]->GetGeometryRef(), nullptr) << c.layer;
        // wkbVariantIso writes Z and M as "POINT ZM", the form the expected strings use.
        rows[0]->GetGeometryRef()->exportToWkt(&wkt, wkbVariantIso);
        EXPECT_STREQ(wkt, c.stored) << c.layer;
        CPLFree(wkt);
        const OGRGeometry* second = rows[1]->GetGeometryRef();
        EXPECT_TRUE(second == nullptr || second->IsEmpty()) << c.layer;
    }
}

// Writers give the same point object row after row and change it in between;
// each row keeps the coordinates it was stored with.
TEST_P(insert_rows, one_point_object_changed_between_rows)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    auto made = create_feature_class(workspace, "moving", {stelmar::geometry_type::point, true, false, 4326});
    writer w(made);
    CComQIPtr<stelmar::feature_buffer> shape(w.buffer);
    // This one geometry object is given to put_shape for every row. `point` is a second interface
    // on it, used to move it between rows.
    CComPtr<stelmar::geometry> moving = plexcore_geometry("POINT (1 2)");
    CComQIPtr<stelmar::point> point(moving);
    ASSERT_TRUE(point);
    // Applies the change, puts the shared object again, then stores a row.
    const auto store_with = [&](const std::function<void()>& change) {
        change();
        EXPECT_EQ(shape->put_shape(moving), S_OK) << error_text();
        w.store();
    };
    store_with([] {});
    store_with([&] { point->put_x(3); point->put_y(4); });
    // The third row is stored empty. The next change gives the same object coordinates again, and
    // row 4 reads (5 6).
    store_with([&] { moving->set_empty(); });
    store_with([&] { point->put_x(5); point->put_y(6); });
    // Another object after it, then the first again.
    EXPECT_EQ(shape->put_shape(plexcore_geometry("POINT (7 8)")), S_OK) << error_text();
    w.store();
    // Only x changes here, so y keeps 6 from the fourth row, giving "POINT Z (9 6 0)". The POINT
    // (7 8) object stored in between did not alter it.
    store_with([&] { point->put_x(9); });
    w.buffer.Release();
    w.cursor.Release();
    w.table.Release();
    made.Release();
    workspace.Release();

    gdal_ptr plain = open_plain(path(file));
    const auto rows = features_of(*plain, "moving");
    const char* expected[] = {"POINT Z (1 2 0)", "POINT Z (3 4 0)", nullptr, "POINT Z (5 6 0)", "POINT Z (7 8 0)",
                              "POINT Z (9 6 0)"};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OGRGeometry* stored = rows[i]->GetGeometryRef();
        if (expected[i] == nullptr) {
            EXPECT_TRUE(stored == nullptr || stored->IsEmpty()) << i;
            continue;
        }
        ASSERT_NE(stored, nullptr) << i;
        char* wkt = nullptr;
        stored->exportToWkt(&wkt, wkbVariantIso);
        EXPECT_STREQ(wkt, expected[i]) << i;
        CPLFree(wkt);
    }
}

TEST_P(insert_rows, rows_survive_a_writer_that_never_flushes_or_closes)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    // The commit interval of 100000 is far above the 25 rows written, so no commit is triggered by
    // count.
    CComQIPtr<stelmar::workspace_setting>(workspace)->put_rows_per_commit(100000);
    auto table = create_table(workspace, "kept", {{"n", integer}});
    {
        writer w(table);
        for (int i = 0; i < 25; ++i) {
            w.put(1, CComVariant(i));
            w.store();
        }
        // The rows are visible at once to every object of the store ...
        CComPtr<stelmar::cursor> rows;
        // A second object, opened by path while the writer still lives, searches the table and
        // counts all 25 rows.
        ASSERT_EQ(CComQIPtr<stelmar::table>(open(path(file + "/kept")))->search(nullptr, VARIANT_TRUE, &rows), S_OK);
        int seen = 0;
        // The row is released each step, so next_row always receives an empty out pointer.
        for (CComPtr<stelmar::row> row; rows->next_row(&row) == S_OK; row.Release()) ++seen;
        EXPECT_EQ(seen, 25);
        // ... and the writer goes without flushing.
    }
    // The workspace and table still live; another reader of the file finds
    // every row.
    gdal_ptr plain = open_plain(path(file));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(features_of(*plain, "kept").size(), 25u);
}

TEST_P(insert_rows, the_edit_operations_make_held_rows_durable)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    CComQIPtr<stelmar::workspace_setting>(workspace)->put_rows_per_commit(100000);
    auto table = create_table(workspace, "held", {{"n", integer}});
    writer w(table);
    w.store();
    w.store();
    // abandon_writing is called with two rows held, and the plain read still finds both, so they
    // are not discarded.
    EXPECT_EQ(CComQIPtr<stelmar::workspace_edit>(workspace)->abandon_writing(), S_OK);
    EXPECT_EQ(features_of(*open_plain(path(file)), "held").size(), 2u);
    w.store();
    // finish_writing makes the third held row visible as well, bringing the count to 3.
    EXPECT_EQ(CComQIPtr<stelmar::workspace_edit>(workspace)->finish_writing(), S_OK);
    EXPECT_EQ(features_of(*open_plain(path(file)), "held").size(), 3u);
    // Unbuffered cursors commit each row.
    writer direct(table, false);
    // With no flush, the unbuffered cursor's row is visible at once, bringing the count to 4.
    direct.store();
    EXPECT_EQ(features_of(*open_plain(path(file)), "held").size(), 4u);
}

// Test names use the text after the first dot: "w.gdb" becomes "gdb", giving suffixes gdb, gpkg
// and sqlite.
INSTANTIATE_TEST_SUITE_P(stores, insert_rows, ::testing::Values("w.gdb", "w.gpkg", "w.sqlite"), [](const auto& info) {
    std::string name = info.param;
    return name.substr(name.find('.') + 1);
});

TEST_F(writing_test, geopackage_rows_are_committed_every_so_many_rows)
{
    auto workspace = make_store("batches.gpkg");
    // With a commit every 10 rows, 25 stores commit after rows 10 and 20 and hold 5. Another
    // connection counts 20 until the flush brings it to 25.
    CComQIPtr<stelmar::workspace_setting>(workspace)->put_rows_per_commit(10);
    auto table = create_table(workspace, "batched", {{"n", integer}});
    writer w(table);
    for (int i = 0; i < 25; ++i) w.store();
    // Another connection sees the committed batches only.
    EXPECT_EQ(features_of(*open_plain(path("batches.gpkg")), "batched").size(), 20u);
    EXPECT_EQ(w.cursor->flush(), S_OK);
    EXPECT_EQ(features_of(*open_plain(path("batches.gpkg")), "batched").size(), 25u);
}

TEST_F(writing_test, a_row_buffer_of_another_dataset_is_refused)
{
    auto workspace = make_store("mixed.gpkg");
    writer a(create_table(workspace, "a", {}));
    writer b(create_table(workspace, "b", {}));
    CComVariant oid;
    // b's buffer was made by table b, so a's cursor refuses it; a null buffer is refused too.
    EXPECT_EQ(a.cursor->insert_row(b.buffer, &oid), E_INVALIDARG);
    EXPECT_EQ(a.cursor->insert_row(nullptr, &oid), E_INVALIDARG);
    // After both refusals the out variant is still VT_EMPTY.
    EXPECT_EQ(oid.vt, VT_EMPTY);
    // A buffer of another object over the same dataset is fine.
    writer again(open(path("mixed.gpkg/a")));
    // "again" is a separate object over table a, so its buffer is accepted. A null out pointer for
    // the id is accepted as well.
    EXPECT_EQ(a.cursor->insert_row(again.buffer, nullptr), S_OK);
}

// Makes the scratch folder read-only for the code under test while it lives:
// by permissions, or for the superuser (whom permissions do not bind) by
// acting as an unprivileged user.
class read_only_phase {
public:
    // As superuser, the folder is set to 0755 so that the unprivileged id can still read it, and
    // then the effective id is dropped. Otherwise every entry under the folder gets read-only
    // modes.
    explicit read_only_phase(const std::string& folder) : folder_(folder)
    {
        if (geteuid() == 0) {
            chmod(folder_.c_str(), 0755);
            EXPECT_EQ(seteuid(65534), 0);
        } else {
            set_modes(0555, 0444);
        }
    }
    // A nonzero effective id that can switch back to 0 means the superuser path was taken, so the
    // folder is set to 0700. Otherwise, including when the earlier seteuid failed, the modes of
    // the entries are restored.
    ~read_only_phase()
    {
        if (geteuid() != 0 && seteuid(0) == 0) {
            chmod(folder_.c_str(), 0700);
            return;
        }
        set_modes(0755, 0644);
    }

private:
    void set_modes(mode_t folders, mode_t files)
    {
        // recursive_directory_iterator visits the entries below the folder but not the folder
        // itself, so the folder's own mode is left unchanged.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            chmod(entry.path().c_str(), entry.is_directory() ? folders : files);
    }

    std::string folder_;
};

TEST_F(writing_test, a_store_opened_read_only_is_reopened_for_the_first_write)
{
    for (const char* file : {"ro.gdb", "ro.gpkg"}) {
        SCOPED_TRACE(file);
        const std::string store = path(file);
        // (GDAL opens a GeoPackage without tables only for update.)
        create_table(make_store(file), "early", {});
        CComPtr<IUnknown> reader;
        {
            // The store is opened only while the phase lives, so this handle is read-only. The
            // phase ends before any write.
            read_only_phase phase(folder_);
            reader = open(store);
        }
        ASSERT_NE(reader, nullptr);
        CComPtr<IUnknown> other = open(store); // the same shared handle
        // Creating a table is the first write through the shared handle, which the test name says
        // reopens the store for writing.
        auto table = create_table(CComQIPtr<stelmar::workspace>(other), "late", {{"n", integer}});
        ASSERT_NE(table, nullptr);
        writer w(table);
        w.store();
        ASSERT_EQ(w.cursor->flush(), S_OK);
        // The objects made before the reopen see the new table and its row.
        EXPECT_EQ(host_test::children_of(reader), (std::vector<host_test::child>{{"early", 10}, {"late", 10}}));
        CComPtr<stelmar::cursor> rows;
        ASSERT_EQ(CComQIPtr<stelmar::table>(open(store + "/late"))->search(nullptr, VARIANT_TRUE, &rows), S_OK);
        CComPtr<stelmar::row> row;
        EXPECT_EQ(rows->next_row(&row), S_OK);
        EXPECT_EQ(features_of(*open_plain(store), "late").size(), 1u);
    }
}

} // namespace
} // namespace writing_test
