// Searching tables and feature classes: query filters, cursors and the values
// rows hand out, in both stores and through both of the cursor's readers.
#include "cursor_test_support.h"

#include "fixtures.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace host_test;

struct store_case {
    const char* extension;
    const char* reader; // "" = the cursor's own choice
};
std::ostream& operator<<(std::ostream& out, const store_case& c)
{
    return out << c.extension << "/" << (*c.reader ? c.reader : "auto");
}

class query_cursor : public dataset_test, public ::testing::WithParamInterface<store_case> {
protected:
    // Base setup runs first, then the reader named by the parameter is chosen before any test body
    // opens a store; an empty name leaves the choice to the cursor.
    void SetUp() override
    {
        dataset_test::SetUp();
        choose_reader(GetParam().reader);
    }

    // Each parameter gets its own store file under the test's path: "typed.gpkg" or "typed.gdb".
    std::string store() const { return path(std::string("typed") + GetParam().extension); }
    bool gdb() const { return std::strcmp(GetParam().extension, ".gdb") == 0; }
    // The two stores name the geometry field differently, so tests that read the shape by name ask
    // this rather than fixing one name.
    const char16_t* shape() const { return gdb() ? u"Shape" : u"geom"; }

    // Writes the fixture rows afresh on each call and opens typed_points inside the store. EXPECT
    // is used rather than ASSERT because GoogleTest's fatal assertions only work in functions
    // returning void, so a failed open still returns a null pointer.
    CComQIPtr<stelmar::table> typed_table()
    {
        fixtures::make_typed_rows(store());
        CComQIPtr<stelmar::table> table(open(store() + "/typed_points"));
        EXPECT_TRUE(table);
        return table;
    }

    // Turns the bool into a VARIANT_BOOL, with recycling on by default. A failed search is
    // reported with the host's error text and leaves the returned cursor null.
    CComPtr<stelmar::cursor> search(stelmar::table* table, stelmar::query_filter* filter, bool recycling = true)
    {
        CComPtr<stelmar::cursor> rows;
        EXPECT_EQ(table->search(filter, recycling ? VARIANT_TRUE : VARIANT_FALSE, &rows), S_OK) << error_text();
        return rows;
    }
};

// Fields: 0 id, 1 shape, 2 small, 3 whole, 4 big, 5 single, 6 real, 7 text,
// 8 stamp, 9 day, 10 bytes.
TEST_P(query_cursor, every_value_kind_has_its_variant_type)
{
    CComQIPtr<stelmar::table> table = typed_table();
    const auto rows = read_rows(search(table, nullptr));
    ASSERT_EQ(ids_of(rows), (std::vector<LONG>{1, 2, 3, 4, 5}));

    // Rows come in id order, and index 2 (id 3) is the all-null row. The four fixture rows with
    // values therefore sit at indexes 0, 1, 3 and 4, which are ids 1, 2, 4 and 5.
    const std::size_t data_rows[] = {0, 1, 3, 4};
    for (std::size_t k = 0; k < 4; ++k) {
        const fixtures::typed_row& want = fixtures::typed_rows[k];
        const row_values& row = rows[data_rows[k]];
        SCOPED_TRACE(row[0].lVal);
        ASSERT_EQ(row.size(), 11u);
        EXPECT_EQ(row[2].vt, VT_I2);
        EXPECT_EQ(row[2].iVal, want.small);
        EXPECT_EQ(row[3].vt, VT_I4);
        EXPECT_EQ(row[3].lVal, want.whole);
        EXPECT_EQ(row[4].vt, VT_R8); // 64-bit integers as doubles
        EXPECT_EQ(row[4].dblVal, double(want.big));
        EXPECT_EQ(row[5].vt, VT_R4);
        EXPECT_EQ(row[5].fltVal, want.single);
        EXPECT_EQ(row[6].vt, VT_R8);
        EXPECT_EQ(row[6].dblVal, want.real);
        EXPECT_EQ(row[7].vt, VT_BSTR);
        EXPECT_EQ(utf8(row[7].bstrVal), want.text);

        const auto* s = want.stamp;
        // The fixture gives date parts, so both sides are compared as Unix seconds; the OLE day
        // fraction itself is checked by the next test.
        const int64_t stamp = unix_seconds(s[0], s[1], s[2], s[3], s[4], s[5]);
        const int64_t day = unix_seconds(want.day[0], want.day[1], want.day[2], 0, 0, 0);
        EXPECT_EQ(row[8].vt, VT_DATE);
        EXPECT_EQ(seconds_of(row[8].date), stamp);
        EXPECT_EQ(row[9].vt, VT_DATE);
        EXPECT_EQ(seconds_of(row[9].date), day);

        // The element count and raw bytes are read only when the type matches, so a wrong type
        // fails once instead of reading a bad parray.
        EXPECT_EQ(row[10].vt, VT_ARRAY | VT_UI1);
        if (row[10].vt == (VT_ARRAY | VT_UI1)) {
            const SAFEARRAY* bytes = row[10].parray;
            ASSERT_EQ(bytes->rgsabound[0].cElements, ULONG(want.byte_count));
            EXPECT_EQ(std::memcmp(bytes->pvData, want.bytes, std::size_t(want.byte_count)), 0);
        }

        // The shape's x, y, z and m must come back exactly as stored, with no tolerance.
        const point_values p = point_of(row[1]);
        EXPECT_EQ(p.x, want.x);
        EXPECT_EQ(p.y, want.y);
        EXPECT_EQ(p.z, want.z);
        EXPECT_EQ(p.m, want.m);
    }
    // The all-null row: only its id has a value.
    for (std::size_t i = 1; i < rows[2].size(); ++i) EXPECT_EQ(rows[2][i].vt, VT_NULL) << "field " << i;
}

// OLE dates count the fraction away from day 0: 1899-12-29 06:00 is -1.25.
TEST_P(query_cursor, dates_follow_the_ole_rule_on_both_sides_of_day_zero)
{
    CComQIPtr<stelmar::table> table = typed_table();
    // Only stamp and day are asked for, yet their indexes still follow the full field list (8 and
    // 9).
    const auto rows = read_rows(search(table, make_filter(u"stamp,day")));
    ASSERT_EQ(rows.size(), 5u);
    // Day 0 is 1899-12-30. 06:00 on the day before is day -1 plus a quarter day, counted away from
    // zero as -1.25; the plain linear value would be -0.75.
    EXPECT_DOUBLE_EQ(rows[4][8].date, -1.25);              // 1899-12-29 06:00:00
    EXPECT_DOUBLE_EQ(rows[0][9].date, -1.0);               // 1899-12-29
    // On the positive side the fraction simply adds: 1970-01-01 is day 25569, so 18:00 the evening
    // before is 25568 + 0.75.
    EXPECT_DOUBLE_EQ(rows[1][8].date, 25568.75);           // 1969-12-31 18:00:00
    EXPECT_DOUBLE_EQ(rows[3][9].date, 36585.0);            // 2000-02-29
    // 05:06:07 is 18367 seconds, and 18367 / 86400 = 0.21258..., which is added to the magnitude
    // of day -18198. A tolerance is needed because this fraction is not exact in binary.
    EXPECT_NEAR(rows[0][8].date, -18198.212581018517, 1e-9); // 1850-03-04 05:06:07
}

TEST_P(query_cursor, the_geometry_carries_the_fields_awareness_and_reference)
{
    CComQIPtr<stelmar::table> table = typed_table();
    const auto rows = read_rows(search(table, make_filter(shape())));
    ASSERT_EQ(rows.size(), 5u);
    CComQIPtr<stelmar::geometry> shape(rows[0][1].punkVal);
    ASSERT_TRUE(shape);
    VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
    // Awareness is read through separate interfaces queried from the same geometry object.
    EXPECT_EQ(CComQIPtr<stelmar::z_aware>(shape)->get_z_aware(&z), S_OK);
    EXPECT_EQ(CComQIPtr<stelmar::m_aware>(shape)->get_m_aware(&m), S_OK);
    EXPECT_EQ(z, VARIANT_TRUE);
    EXPECT_EQ(m, VARIANT_TRUE);
    CComPtr<stelmar::spatial_reference> reference;
    ASSERT_EQ(shape->get_spatial_reference(&reference), S_OK);
    ASSERT_TRUE(reference);
    LONG code = 0;
    reference->get_factory_code(&code);
    EXPECT_EQ(code, 4326);
    EXPECT_EQ(rows[2][1].vt, VT_NULL); // row 3 has no geometry
}

// Sub-fields name what is read (in any case; unknown names are ignored); the
// others are null, but the cursor's fields still list every field.
TEST_P(query_cursor, sub_fields_choose_the_values_read)
{
    CComQIPtr<stelmar::table> table = typed_table();
    // "WHOLE" in another case must still match the field whole, and "nosuch" must be ignored
    // rather than fail the search.
    CComPtr<stelmar::cursor> rows = search(table, make_filter(u"WHOLE,text,nosuch"));
    // Indexes come from the cursor's full field list, not from the sub-fields, so real stays at 6
    // even though it was not asked for.
    EXPECT_EQ(field_index(rows, u"real"), 6);
    EXPECT_EQ(field_index(rows, shape()), 1);
    const auto read = read_rows(rows);
    ASSERT_EQ(ids_of(read), (std::vector<LONG>{1, 2, 3, 4, 5}));
    for (std::size_t i = 1; i < read[0].size(); ++i) {
        // Index 0, the id, is left out of the check; only whole (3) and text (7) may hold values.
        const bool asked = i == 3 || i == 7;
        EXPECT_EQ(read[0][i].vt == VT_NULL, !asked) << "field " << i;
    }
    EXPECT_EQ(read[0][3].lVal, 123456);
}

TEST_P(query_cursor, the_where_clause_picks_the_rows)
{
    CComQIPtr<stelmar::table> table = typed_table();
    struct where_case {
        const char16_t* where;
        std::vector<LONG> ids;
    };
    // Each case pairs a clause with the ids it must give. An empty or blank clause reads every
    // row, and IS NULL picks the null row 3. whole reads as a 32-bit VT_I4, so nothing exceeds
    // 2147483647 and the last list is empty.
    const where_case cases[] = {
        {u"", {1, 2, 3, 4, 5}},
        {u"  ", {1, 2, 3, 4, 5}},
        {u"whole > 0", {1, 4, 5}},
        {u"whole IS NULL", {3}},
        {u"text = 'z' OR small = -7", {1, 4}},
        {u"whole > 2147483647", {}}, // none match: S_FALSE at once
    };
    for (const where_case& c : cases) {
        SCOPED_TRACE(winc::utf16_to_utf8(c.where));
        // Each case builds its own filter and cursor, reading only whole.
        EXPECT_EQ(ids_of(read_rows(search(table, make_filter(u"whole", c.where)))), c.ids);
    }
}

TEST_P(query_cursor, the_row_count_is_every_row_whatever_a_cursor_filters)
{
    CComQIPtr<stelmar::table> table = typed_table();
    // The count comes through a separate interface queried from the table; a null pointer here
    // means the table does not offer it.
    CComQIPtr<stelmar::row_count> counting(table);
    ASSERT_TRUE(counting);
    LONG count = 0;
    ASSERT_EQ(counting->get_row_count(&count), S_OK) << error_text();
    EXPECT_EQ(count, 5);
    // A cursor still reading with its clause does not change the answer.
    CComPtr<stelmar::cursor> rows = search(table, make_filter(u"whole", u"whole IS NULL"));
    ASSERT_EQ(counting->get_row_count(&count), S_OK) << error_text();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ids_of(read_rows(rows)), std::vector<LONG>{3});
    EXPECT_EQ(counting->get_row_count(nullptr), E_POINTER);
}

TEST_P(query_cursor, a_rejected_where_clause_fails_the_search_with_the_drivers_reason)
{
    CComQIPtr<stelmar::table> table = typed_table();
    // One clause names a field the layer lacks and the other is not valid syntax. Both must fail
    // at search time, before any row is read.
    for (const char16_t* where : {u"nosuch = 1", u"whole >>> 1"}) {
        CComPtr<stelmar::cursor> rows;
        EXPECT_TRUE(FAILED(table->search(make_filter(nullptr, where), VARIANT_TRUE, &rows)));
        EXPECT_EQ(rows.p, nullptr);
        const std::string text = error_text();
        EXPECT_NE(text.find(winc::utf16_to_utf8(where)), std::string::npos) << text;
        // The message must quote the clause and be more than 30 characters longer than it; that
        // extra room is where the driver's explanation goes.
        EXPECT_GT(text.size(), winc::utf16_to_utf8(where).size() + 30) << text; // the driver's reason too
    }
    // The layer is left as it was: the next search reads every row.
    EXPECT_EQ(read_rows(search(table, nullptr)).size(), 5u);
}

// Without recycling each row is its own object and keeps its values.
TEST_P(query_cursor, rows_of_a_non_recycling_cursor_keep_their_values)
{
    CComQIPtr<stelmar::table> table = typed_table();
    // The last argument turns recycling off, and only whole and the shape are read.
    CComPtr<stelmar::cursor> rows = search(table, make_filter((std::u16string(u"whole,") + shape()).c_str()), false);
    std::vector<CComPtr<stelmar::row>> kept;
    for (;;) {
        CComPtr<stelmar::row> row;
        if (rows->next_row(&row) != S_OK) break;
        kept.push_back(row);
    }
    ASSERT_EQ(kept.size(), 5u);
    // Distinct pointers show that each row is a new object, not one row refilled.
    EXPECT_NE(kept[0].p, kept[1].p);
    CComVariant whole, shape;
    // Values are read only after the whole cursor is drained. Row 1 must still show whole 123456
    // and a point at x = 1.
    EXPECT_EQ(kept[0]->get_value(3, &whole), S_OK);
    EXPECT_EQ(whole.lVal, 123456);
    EXPECT_EQ(kept[0]->get_value(1, &shape), S_OK);
    EXPECT_EQ(point_of(shape).x, 1.0);
    LONG oid = 0;
    // Index 3 is the fourth row, so its object id is 4; the null row 3 still counts in the order.
    EXPECT_EQ(kept[3]->get_oid(&oid), S_OK);
    EXPECT_EQ(oid, 4);
}

// A geometry the caller still holds is never refilled by the next row.
TEST_P(query_cursor, a_held_geometry_keeps_its_coordinates)
{
    CComQIPtr<stelmar::table> table = typed_table();
    CComPtr<stelmar::cursor> rows = search(table, make_filter(shape()));
    CComPtr<stelmar::row> row;
    ASSERT_EQ(rows->next_row(&row), S_OK);
    CComVariant held;
    // The geometry is copied into a CComVariant, which keeps a reference to it after the row is
    // released.
    ASSERT_EQ(row->get_value(1, &held), S_OK);
    for (int step = 0; step < 3; ++step) {
        // ATL asserts that a CComPtr is empty before its address is taken again. Releasing also
        // lets the cursor reuse the row.
        row.Release();
        ASSERT_EQ(rows->next_row(&row), S_OK);
        CComVariant current;
        ASSERT_EQ(row->get_value(1, &current), S_OK);
        // The steps reach rows 2, 3 and 4. Row 3 has no geometry and comes as VT_NULL, so pointers
        // are compared only for rows that have one.
        if (current.vt == VT_UNKNOWN) {
            EXPECT_NE(current.punkVal, held.punkVal);
        }
    }
    EXPECT_EQ(point_of(held).x, 1.0);
}

TEST_P(query_cursor, bad_requests_fail_without_harm)
{
    CComQIPtr<stelmar::table> table = typed_table();
    CComPtr<stelmar::cursor> rows = search(table, nullptr);
    CComPtr<stelmar::row> row;
    ASSERT_EQ(rows->next_row(&row), S_OK);
    // Fields run from 0 to 10, so -1, 11 (one past the end) and 1000 are all out of range, and the
    // output VARIANT must stay untouched.
    for (LONG bad : {-1, 11, 1000}) {
        CComVariant value;
        EXPECT_EQ(row->get_value(bad, &value), E_INVALIDARG);
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
    EXPECT_EQ(rows->next_row(nullptr), E_POINTER);
    EXPECT_EQ(table->search(nullptr, VARIANT_TRUE, nullptr), E_POINTER);
    // Past the end the recycled row has nothing to show.
    for (;;) {
        CComPtr<stelmar::row> next;
        if (rows->next_row(&next) != S_OK) break;
    }
    CComVariant value;
    // Once the cursor is past its end, even field 0 fails and the output stays empty.
    EXPECT_TRUE(FAILED(row->get_value(0, &value)));
    EXPECT_EQ(value.vt, VT_EMPTY);
}

// Four runs: each store once with the cursor's own choice of reader and once with a forced reader.
INSTANTIATE_TEST_SUITE_P(stores, query_cursor,
                         ::testing::Values(store_case{".gpkg", ""}, store_case{".gpkg", "features"},
                                           store_case{".gdb", ""}, store_case{".gdb", "arrow"}),
                         [](const auto& info) {
                             // extension + 1 skips the leading dot, because GoogleTest names may
                             // hold only letters, digits and underscores. So ".gpkg" with
                             // "features" becomes "gpkg_features", and ".gdb" with "" becomes
                             // "gdb_auto".
                             std::string name = std::string(info.param.extension + 1) + "_" +
                                                (*info.param.reader ? info.param.reader : "auto");
                             return name;
                         });

// File geodatabase kinds, through the feature loop and GDAL's generic stream.
class gdb_cursor : public dataset_test, public ::testing::WithParamInterface<const char*> {
protected:
    // Same order as query_cursor: base setup first, then the reader, which here is only "" or
    // "arrow".
    void SetUp() override
    {
        dataset_test::SetUp();
        choose_reader(GetParam());
    }
};

// GUID, GlobalID and XML are text; 64-bit integers come as doubles.
TEST_P(gdb_cursor, catalog_typed_text_fields_come_as_text)
{
    fixtures::make_field_type_store(path("typed.gdb"));
    CComQIPtr<stelmar::table> table(open(path("typed.gdb/typed")));
    ASSERT_TRUE(table);
    CComPtr<stelmar::cursor> rows;
    ASSERT_EQ(table->search(nullptr, VARIANT_TRUE, &rows), S_OK);
    // These fields are found by name, so the test does not depend on this fixture's field order.
    const LONG guid = field_index(rows, u"guid"), xml = field_index(rows, u"xml"), i64 = field_index(rows, u"i64");
    const auto read = read_rows(rows);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0][std::size_t(guid)].vt, VT_BSTR);
    EXPECT_EQ(utf8(read[0][std::size_t(guid)].bstrVal), "{0E984725-F4B6-4A8B-B2E5-2B6F7F9B1C0A}");
    EXPECT_EQ(utf8(read[0][std::size_t(xml)].bstrVal), "<note/>");
    // 1 << 40 = 1099511627776 does not fit a 32-bit LONG but is below 2^53, so the double must
    // hold it exactly.
    EXPECT_EQ(read[0][std::size_t(i64)].vt, VT_R8);
    EXPECT_EQ(read[0][std::size_t(i64)].dblVal, double(1LL << 40));
}

// Geometries other than points: each row's own object unless the caller let
// the previous one go, and always of the field's type and awareness.
TEST_P(gdb_cursor, lines_and_polygons_come_as_their_host_types)
{
    // Each class is expected to yield four rows.
    fixtures::make_catalog_gdb(path("catalog.gdb"), 4);
    struct shape_case {
        const char* relative;
        LONG type;
    };
    // Each class is paired with the type code that all its geometries must report.
    for (const shape_case& c : {shape_case{"/network/roads", 3}, shape_case{"/network/parcels", 4}}) {
        SCOPED_TRACE(c.relative);
        CComQIPtr<stelmar::table> table(open(path("catalog.gdb") + c.relative));
        ASSERT_TRUE(table);
        CComPtr<stelmar::cursor> rows;
        // Recycling is on, so the cursor may reuse a geometry once the caller lets it go.
        ASSERT_EQ(table->search(make_filter(u"Shape"), VARIANT_TRUE, &rows), S_OK);
        std::vector<std::vector<BYTE>> wkbs;
        CComVariant held;
        for (;;) {
            CComPtr<stelmar::row> row;
            if (rows->next_row(&row) != S_OK) break;
            CComVariant value;
            ASSERT_EQ(row->get_value(1, &value), S_OK);
            ASSERT_EQ(value.vt, VT_UNKNOWN);
            CComQIPtr<stelmar::geometry> shape(value.punkVal);
            LONG type = 0;
            shape->get_geometry_type(&type);
            EXPECT_EQ(type, c.type);
            VARIANT_BOOL z = VARIANT_FALSE;
            CComQIPtr<stelmar::z_aware>(shape)->get_z_aware(&z);
            EXPECT_EQ(z, VARIANT_TRUE);
            CComQIPtr<stelmar::wkb_export> wkb(shape);
            LONG size = 0;
            ASSERT_EQ(wkb->get_wkb_size(&size), S_OK);
            // The size is asked first, and a buffer of that size is passed in with it.
            std::vector<BYTE> bytes(static_cast<std::size_t>(size));
            ASSERT_EQ(wkb->export_wkb(&size, bytes.data()), S_OK);
            wkbs.push_back(bytes);
            if (wkbs.size() == 1) held = value; // kept: later rows must not refill it
        }
        ASSERT_EQ(wkbs.size(), 4u);
        // Neighbouring rows must differ in WKB, so no row repeats the bytes of the one before it.
        for (std::size_t i = 1; i < wkbs.size(); ++i) EXPECT_NE(wkbs[i], wkbs[i - 1]);
        // Exported again after every row was read, the held geometry must still give row 1's
        // bytes.
        CComQIPtr<stelmar::wkb_export> first(held.punkVal);
        LONG size = 0;
        first->get_wkb_size(&size);
        std::vector<BYTE> again(static_cast<std::size_t>(size));
        first->export_wkb(&size, again.data());
        EXPECT_EQ(again, wkbs[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(readers, gdb_cursor, ::testing::Values("", "arrow"),
                         [](const auto& info) { return std::string(*info.param ? info.param : "auto"); });

// More rows than one Arrow batch, and two cursors taking turns on one layer.
class cursor_batches : public dataset_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(cursor_batches, rows_continue_across_batches_and_interleaved_cursors)
{
    // There is no SetUp override here, so the reader is chosen in the test body, before the store
    // is made and opened.
    choose_reader(GetParam(), 7);
    fixtures::vector_options options;
    options.rows = 100;
    fixtures::make_geopackage(path("many.gpkg"), options);
    CComQIPtr<stelmar::table> table(open(path("many.gpkg/points")));
    ASSERT_TRUE(table);

    CComPtr<stelmar::cursor> all, upper;
    // Two cursors on the same table: one reads all rows, the other only rows with count >= 50.
    ASSERT_EQ(table->search(make_filter(u"count"), VARIANT_TRUE, &all), S_OK) << error_text();
    ASSERT_EQ(table->search(make_filter(u"count", u"count >= 50"), VARIANT_TRUE, &upper), S_OK) << error_text();
    const LONG count = field_index(all, u"count");
    std::vector<LONG> seen_all, seen_upper;
    // Each round reads three rows from all and one from upper, until both end. all runs out in
    // round 34 (33 x 3 = 99 rows, then the 100th). Upper's last 16 rows, up to its 50th in round
    // 50, are then read alone.
    for (bool more_all = true, more_upper = true; more_all || more_upper;) {
        // Three rows of one cursor, then one of the other.
        for (int k = 0; k < 3 && more_all; ++k) {
            CComPtr<stelmar::row> row;
            more_all = all->next_row(&row) == S_OK;
            CComVariant value;
            // Only a row whose count reads S_OK is recorded, so a failed read shows up as a gap in
            // the comparison.
            if (more_all && row->get_value(count, &value) == S_OK) seen_all.push_back(value.lVal);
        }
        if (more_upper) {
            CComPtr<stelmar::row> row;
            more_upper = upper->next_row(&row) == S_OK;
            CComVariant value;
            if (more_upper && row->get_value(count, &value) == S_OK) seen_upper.push_back(value.lVal);
        }
    }
    // Expected: count 0 to 99 in row order for all, and 50 to 99 for upper.
    std::vector<LONG> want_all(100), want_upper(50);
    for (LONG i = 0; i < 100; ++i) want_all[std::size_t(i)] = i;
    for (LONG i = 0; i < 50; ++i) want_upper[std::size_t(i)] = 50 + i;
    EXPECT_EQ(seen_all, want_all);
    EXPECT_EQ(seen_upper, want_upper);
}

INSTANTIATE_TEST_SUITE_P(readers, cursor_batches, ::testing::Values("", "features", "arrow"),
                         [](const auto& info) { return std::string(*info.param ? info.param : "auto"); });

// A recycling cursor refills the point it handed out for the row before once
// the caller lets go of it; the Arrow reader reads plain stored points into it
// without OGR's WKB reader. Every row must read as the feature loop reads it:
// each dimension set, empty and null shapes between points, NaN z and m,
// rows across batch boundaries.
class recycled_points : public dataset_test {
protected:
    // One row's shape as read: its VARIANT type, emptiness, coordinates and exported WKB. A null
    // geometry leaves everything except vt at its default.
    struct shape_row {
        VARTYPE vt = VT_EMPTY;
        bool empty = false;
        double x = 0, y = 0, z = 0, m = 0;
        std::vector<BYTE> wkb;
    };

    // One layer per dimension set, rows as `points` gives them (null: no
    // geometry).
    std::string make_store(const std::vector<std::unique_ptr<OGRPoint>>& points)
    {
        const std::string file = path("dims.gpkg");
        GDALAllRegister();
        // A vector-only dataset: zero raster size and bands with GDT_Unknown. The unique_ptr
        // deletes it on return, which closes the file before the cursor opens it.
        std::unique_ptr<GDALDataset> made(
            GetGDALDriverManager()->GetDriverByName("GPKG")->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        // Every layer gets every point, cut to the layer's dimensions: set3D and setMeasured add
        // or drop z and m to match the layer's type.
        for (const auto& [name, type] : layers) {
            OGRLayer* layer = made->CreateLayer(name, nullptr, type, nullptr);
            for (const auto& point : points) {
                OGRFeature feature(layer->GetLayerDefn());
                if (point) {
                    // The point is cloned so the caller's copy is untouched, and the clone's
                    // ownership moves to the feature. A null entry leaves the feature without
                    // geometry.
                    auto shape = std::unique_ptr<OGRPoint>(point->clone());
                    shape->set3D(wkbHasZ(type));
                    shape->setMeasured(wkbHasM(type));
                    feature.SetGeometryDirectly(shape.release());
                }
                EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
            }
        }
        return file;
    }

    // Each row's shape read and let go before the next, as a selection does.
    std::vector<shape_row> read_shapes(const std::string& table_path, const char* reader, bool& recycled)
    {
        // The reader is chosen on each call, so the same file can be read with each reader in
        // turn.
        choose_reader(reader, 2);
        CComQIPtr<stelmar::table> table(open(table_path));
        EXPECT_TRUE(table);
        std::vector<shape_row> read;
        if (!table) return read;
        CComPtr<stelmar::cursor> rows;
        EXPECT_EQ(table->search(make_filter(u"geom"), VARIANT_TRUE, &rows), S_OK) << error_text();
        const LONG index = field_index(rows, u"geom");
        // This raw pointer is only compared, never dereferenced, so it keeps nothing alive. A row
        // handing out the same address as the row before it counts as recycled.
        IUnknown* previous = nullptr;
        recycled = false;
        // The increment releases the row before the next call, and `value` is destroyed at the end
        // of each pass, so nothing is held when the cursor moves on.
        for (CComPtr<stelmar::row> row; rows->next_row(&row) == S_OK; row.Release()) {
            CComVariant value;
            EXPECT_EQ(row->get_value(index, &value), S_OK);
            shape_row r;
            r.vt = value.vt;
            if (value.vt == VT_UNKNOWN) {
                recycled = recycled || value.punkVal == previous;
                previous = value.punkVal;
                CComQIPtr<stelmar::geometry> shape(value.punkVal);
                CComQIPtr<stelmar::point> point(value.punkVal);
                CComQIPtr<stelmar::wkb_export> wkb(value.punkVal);
                VARIANT_BOOL empty = VARIANT_FALSE;
                EXPECT_EQ(shape->get_is_empty(&empty), S_OK);
                r.empty = empty != VARIANT_FALSE;
                // Coordinates are read for empty points too; the test skips comparing them for
                // those.
                point->query_coords(&r.x, &r.y);
                point->get_z(&r.z);
                point->get_m(&r.m);
                LONG size = 0;
                EXPECT_EQ(wkb->get_wkb_size(&size), S_OK);
                r.wkb.resize(std::size_t(size));
                EXPECT_EQ(wkb->export_wkb(&size, r.wkb.data()), S_OK);
            }
            read.push_back(std::move(r));
        }
        // Clears both cursor settings from the environment before the next read.
        unsetenv("PLEXCORE_CURSOR_READER");
        unsetenv("PLEXCORE_CURSOR_BATCH_ROWS");
        return read;
    }

    // True when equal or when both are NaN. Since 0.0 == -0.0, a lost sign of zero shows only in
    // the WKB comparison.
    static bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

    // wkbHasZ and wkbHasM on these types decide both how points are stored and which coordinates
    // are compared.
    static constexpr std::pair<const char*, OGRwkbGeometryType> layers[] = {
        {"xy", wkbPoint}, {"xyz", wkbPoint25D}, {"xym", wkbPointM}, {"xyzm", wkbPointZM}};
};

TEST_F(recycled_points, read_as_the_feature_loop_reads_them)
{
    // The rows are: a full point, an empty point, NaN z and m, a null shape, extreme values with
    // -0.0, and a plain point after them.
    const double nan = std::nan("");
    std::vector<std::unique_ptr<OGRPoint>> points;
    points.push_back(std::make_unique<OGRPoint>(1.5, -2.25, 3.5, 4.75));
    points.push_back(std::make_unique<OGRPoint>());
    points.push_back(std::make_unique<OGRPoint>(-7, 8, nan, nan));
    points.push_back(nullptr);
    points.push_back(std::make_unique<OGRPoint>(1e300, -0.0, -1e-300, 6));
    points.push_back(std::make_unique<OGRPoint>(9, 10, 11, 12));
    const std::string file = make_store(points);

    for (const auto& [name, type] : layers) {
        SCOPED_TRACE(name);
        bool arrow_recycled = false, loop_recycled = false;
        // Each layer is read once per forced reader, with the feature loop as the reference.
        const std::vector<shape_row> arrow = read_shapes(file + "/" + name, "arrow", arrow_recycled);
        const std::vector<shape_row> loop = read_shapes(file + "/" + name, "features", loop_recycled);
        // Both readers must reuse one geometry object at least once within the layer.
        EXPECT_TRUE(arrow_recycled);
        EXPECT_TRUE(loop_recycled);
        ASSERT_EQ(arrow.size(), points.size());
        ASSERT_EQ(loop.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            const shape_row &a = arrow[i], &f = loop[i];
            // A null entry must read as VT_NULL, and every other entry as an object.
            ASSERT_EQ(a.vt, points[i] ? VT_UNKNOWN : VT_NULL);
            ASSERT_EQ(f.vt, a.vt);
            if (a.vt != VT_UNKNOWN) continue;
            EXPECT_EQ(a.empty, points[i]->IsEmpty() != FALSE);
            EXPECT_EQ(f.empty, a.empty);
            // Byte-for-byte WKB equality catches what same() lets pass, such as the sign of -0.0.
            EXPECT_EQ(a.wkb, f.wkb);
            if (a.empty) continue;
            EXPECT_TRUE(same(a.x, points[i]->getX()) && same(a.y, points[i]->getY()));
            EXPECT_TRUE(same(a.x, f.x) && same(a.y, f.y));
            // z is stored only in Z layers, so it is compared only there; m is handled the same
            // way below.
            if (wkbHasZ(type)) {
                EXPECT_TRUE(same(a.z, points[i]->getZ()));
                EXPECT_TRUE(same(a.z, f.z));
            }
            if (wkbHasM(type)) {
                EXPECT_TRUE(same(a.m, points[i]->getM()));
                EXPECT_TRUE(same(a.m, f.m));
            }
        }
    }
}

class query_filter_class : public dataset_test {};

TEST_F(query_filter_class, a_new_filter_asks_for_everything_and_keeps_what_it_is_given)
{
    CComPtr<stelmar::query_filter> filter = make_filter();
    CComBSTR sub_fields, where;
    EXPECT_EQ(filter->get_sub_fields(&sub_fields), S_OK);
    EXPECT_EQ(filter->get_where_clause(&where), S_OK);
    // Defaults: sub-fields "*" and an empty where clause.
    EXPECT_EQ(utf8(sub_fields), "*");
    EXPECT_EQ(utf8(where), "");
    // Non-ASCII text is kept as given and reads back through utf8() as its UTF-8 encoding.
    EXPECT_EQ(filter->put_where_clause(CComBSTR(u"a = '\u00e9'")), S_OK);
    EXPECT_EQ(filter->put_sub_fields(CComBSTR(u"a,b")), S_OK);
    CComBSTR kept_where, kept_fields;
    EXPECT_EQ(filter->get_where_clause(&kept_where), S_OK);
    EXPECT_EQ(filter->get_sub_fields(&kept_fields), S_OK);
    EXPECT_EQ(utf8(kept_where), "a = '\xc3\xa9'");
    EXPECT_EQ(utf8(kept_fields), "a,b");
    // A null out pointer is refused with E_POINTER.
    EXPECT_EQ(filter->get_sub_fields(nullptr), E_POINTER);
}

} // namespace
