// Table selection over doubles: the query the host is given, which rows come
// from a layer's selection, the columns a cursor gives, and every way a read
// can fail part-way, which must give no columns rather than some.
#include "selection/column_record_ops.h"
#include "entry/error_channel.h"
#include "datasets/host_dataset_object.h"
#include "selection/read_cursor_columns.h"

#include "cursor_doubles.h"
#include "record_contents.h"

#include "winc/testing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

// The missing integer is the smallest int32.
constexpr int32_t integer_na = std::numeric_limits<int32_t>::min();

// The object as the R side holds it: destroyed with flag 1.
struct object_ptr {
    // Wraps the opened object as a dataset_object.
    explicit object_ptr(IUnknown* opened) : object(wrap_dataset(opened)) {}
    ~object_ptr()
    {
        // destroy runs only when wrapping gave an object.
        if (object) object->destroy(1);
    }
    // Not copyable, so destroy runs exactly once.
    object_ptr(const object_ptr&) = delete;
    object_ptr& operator=(const object_ptr&) = delete;
    dataset_object* operator->() const { return object; }
    dataset_object* object;
};

// A selection's records, freed as the R side frees them.
struct columns {
    explicit columns(std::vector<column_record*> records) : records(std::move(records)) {}
    ~columns()
    {
        // Each record is freed with free_column_record.
        for (column_record* record : records) free_column_record(record);
    }
    columns(const columns&) = delete;
    columns& operator=(const columns&) = delete;

    size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    // at() throws on a short result, so the test fails rather than reading past the end.
    const column_record& operator[](size_t i) const { return *records.at(i); }
    std::vector<std::u16string> names() const
    {
        std::vector<std::u16string> out;
        for (const column_record* record : records) out.push_back(record->name);
        return out;
    }

    std::vector<column_record*> records;
};

CComVariant date_value(double date) { return CComVariant(date, VT_DATE); }

// OBJECTID, Shape (points), name, count, value, day, blob; four rows.
struct sample {
    sample()
    {
        // Field indexes follow this order: OBJECTID 0, Shape 1, name 2, count 3, value 4, day 5,
        // blob 6.
        fields->add(u"OBJECTID", stelmar::field_type::oid);
        fields->add(u"Shape", stelmar::field_type::geometry)->geometry_def =
            make<fake_geometry_def>(false, false, stelmar::geometry_type::point).p;
        fields->add(u"name", stelmar::field_type::string);
        fields->add(u"count", stelmar::field_type::integer);
        fields->add(u"value", stelmar::field_type::double_);
        fields->add(u"day", stelmar::field_type::date);
        fields->add(u"blob", stelmar::field_type::blob);
        // Seconds since 1970 for these days: 43200, -21600, -25569 × 86400, 86400.
        const double days[] = {25569.5, 25568.75, 0, 25570};
        for (LONG i = 0; i < 4; ++i) {
            // Row i holds id i + 1, a null shape, "row i", count i × 10, value i × 1.5, its day
            // and an empty blob.
            rows.push_back({CComVariant(i + 1), null_value(), CComVariant((u"row " + std::u16string(1, char16_t(u'0' + i))).c_str()),
                            CComVariant(i * 10), CComVariant(i * 1.5), date_value(days[i]), CComVariant()});
        }
        // Row 1's count is text that does not convert, so it reads as integer_na.
        rows[1][3] = CComVariant(u"abc"); // text that is no integer
        // Row 2's name is null, which the string column reads as "<null>".
        rows[2][2] = null_value();
        table = make<fake_search_table>(CComPtr<stelmar::fields>(fields.p), rows);
    }

    fake_ptr<fake_fields> fields = make<fake_fields>();
    row_data rows;
    fake_ptr<fake_search_table> table;
};

// The fixture gives the filter, selection utilities and error text the tests read.
class select_rows_doubles : public selection_double_test {};

TEST_F(select_rows_doubles, the_query_carries_the_names_joined_by_commas_and_the_where_clause_unchanged)
{
    const struct {
        std::vector<std::u16string> fields;
        std::u16string where;
        std::u16string sub_fields;
        int where_puts;
        size_t columns;
    } cases[] = {
        {{u"name", u"count", u"value"}, u"", u"name,count,value", 0, 3},
        {{u"count"}, u"count > 2 AND name <> 'a, b'", u"count", 1, 1},
        {{u"value", u"nothing", u"blob"}, u" ", u"value,nothing,blob", 1, 1},
    };
    // Names are joined with commas and no spaces. An empty where clause is never put, but a single
    // space is. An unknown name and a blob still enter the query, yet give no column.
    for (const auto& c : cases) {
        sample data;
        // A fresh filter per case keeps the put counts at zero to start.
        filters->instance = make<fake_query_filter>();
        object_ptr object(data.table);
        columns result(object->select(c.fields, c.where, false, {}, false, 0));
        EXPECT_EQ(filter().sub_fields, c.sub_fields);
        EXPECT_EQ(filter().sub_field_puts, 1);
        EXPECT_EQ(filter().where_puts, c.where_puts);
        if (c.where_puts) {
            EXPECT_EQ(filter().where_clause, c.where);
        }
        ASSERT_EQ(data.table->searches, 1);
        EXPECT_EQ(data.table->searched_with.p, static_cast<stelmar::query_filter*>(filters->instance.p));
        // The search asks for a recycling cursor.
        EXPECT_EQ(data.table->searched_recycling, VARIANT_TRUE);
        EXPECT_EQ(result.size(), c.columns);
    }
}

TEST_F(select_rows_doubles, columns_keep_the_requested_order_and_skip_unknown_names_and_blobs)
{
    sample data;
    object_ptr object(data.table);
    columns result(object->select({u"value", u"missing", u"blob", u"name", u"OBJECTID", u"day", u"count"}, u"",
                                    false, {}, false, 0));
    // The unknown name and the blob are dropped; the other columns keep the order asked for.
    ASSERT_EQ(result.names(), (std::vector<std::u16string>{u"value", u"name", u"OBJECTID", u"day", u"count"}));
    EXPECT_EQ(result[0].kind, column_kind::real);
    EXPECT_EQ(doubles_of(result[0].data), (std::vector<double>{0, 1.5, 3, 4.5}));
    EXPECT_EQ(result[1].kind, column_kind::string);
    EXPECT_EQ(strings_of(result[1].data), (std::vector<std::string>{"row 0", "row 1", "<null>", "row 3"}));
    EXPECT_EQ(result[2].kind, column_kind::integer);
    EXPECT_EQ(ints_of(result[2].data), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(result[3].kind, column_kind::date);
    EXPECT_EQ(doubles_of(result[3].data), (std::vector<double>{43200, -21600, -25569.0 * 86400, 86400}));
    EXPECT_EQ(result[4].kind, column_kind::integer);
    EXPECT_EQ(ints_of(result[4].data), (std::vector<int32_t>{0, integer_na, 20, 30}))
        << "a value that does not convert is missing in its own row";

    // Each value is read once, and only those of the columns made.
    ASSERT_EQ(data.table->cursors.size(), 1u);
    // Four rows times five columns made is 20 reads. The unknown name and the blob are never read.
    EXPECT_EQ(data.table->cursors[0]->row->reads, 4 * 5);
}

TEST_F(select_rows_doubles, no_rows_give_one_empty_record_per_column)
{
    sample data;
    data.table->rows.clear();
    object_ptr object(data.table);
    columns result(object->select({u"name", u"Shape", u"count"}, u"count < 0", false, {}, false, 0));
    // With no rows, each column still gets its typed empty record.
    ASSERT_EQ(result.names(), (std::vector<std::u16string>{u"name", u"Shape", u"count"}));
    EXPECT_EQ(result[0].data.vt, VT_VECTOR | VT_BSTR);
    EXPECT_EQ(vector_count(result[0].data), 0u);
    EXPECT_EQ(result[1].kind, column_kind::point);
    const std::vector<const PROPVARIANT*> parts = elements_of(result[1].data);
    ASSERT_EQ(parts.size(), 2u);
    for (const PROPVARIANT* part : parts) {
        EXPECT_EQ(part->vt, VT_VECTOR | VT_R8);
        EXPECT_EQ(vector_count(*part), 0u);
    }
    // The Shape field's definition has neither z nor m, so only x and y parts are made.
    EXPECT_EQ(strings_of(result[1].part_names), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(result[2].data.vt, VT_VECTOR | VT_I4);
    EXPECT_EQ(vector_count(result[2].data), 0u);
}

TEST_F(select_rows_doubles, a_value_that_cannot_be_read_fails_the_whole_selection_with_the_hosts_text)
{
    sample data;
    data.table->fail_row = 2;   // the third row
    data.table->fail_index = 3; // "count", the second column asked for
    object_ptr object(data.table);
    com_error_text();
    columns result(object->select({u"name", u"count", u"value"}, u"", false, {}, false, 0));
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(com_error_text(), u"the store cannot be read");
    ASSERT_EQ(data.table->cursors.size(), 1u);
    // Rows 0, 1 and 2 are fetched, and the fetch stops at the failing row.
    EXPECT_EQ(data.table->cursors[0]->next_calls, 3) << "no row is read after the failure";
    // Two full rows of three values make 6 reads. Name and count in the failing row make 8; value
    // is never read.
    EXPECT_EQ(data.table->cursors[0]->row->reads, 2 * 3 + 2) << "nor the rest of the failing row";
}

TEST_F(select_rows_doubles, an_exception_from_a_column_fails_the_whole_selection)
{
    sample data;
    fake_ptr<fake_point> good = make<fake_point>(1, 2);
    fake_ptr<fake_point> bad = make<fake_point>(3, 4);
    bad->throws = true;
    // Row 0 gets a readable point and row 1 one that throws, so the exception comes after a row
    // was already built.
    data.table->rows[0][1] = geometry_value(good->unknown());
    data.table->rows[1][1] = geometry_value(bad->unknown());
    object_ptr object(data.table);
    columns result(object->select({u"count", u"Shape"}, u"", false, {}, false, 0));
    EXPECT_TRUE(result.empty());
    // The exception's text becomes the error text.
    EXPECT_EQ(com_error_text(), u"point unreadable");
    data.table->rows.clear(); // the doubles hold the points: let them go before the check
    data.table->cursors.clear();
    // Only the test's own reference is left on each point; the failed selection kept none.
    EXPECT_EQ(good->refs(), 1u);
    EXPECT_EQ(bad->refs(), 1u);
}

TEST_F(select_rows_doubles, running_out_of_memory_anywhere_gives_all_columns_or_none)
{
    sample data;
    // 20 rows: the columns grow at rows 1, 9 and 17.
    for (size_t i = 4; i < 20; ++i) data.table->rows.push_back(data.table->rows[i % 4]);
    object_ptr object(data.table);
    bool completed = false;
    int failures = 0;
    // Each try lets one more allocation succeed. Every try must give either nothing or all three
    // columns with all 20 rows.
    for (int allowed = 0; allowed < 400 && !completed; ++allowed) {
        winc_fail_allocations_after(allowed);
        std::vector<column_record*> records = object->select({u"count", u"name", u"day"}, u"", false, {}, false, 0);
        // Failures are switched off before the records are wrapped and freed.
        winc_fail_allocations_after(-1);
        columns result(std::move(records));
        if (result.empty()) {
            ++failures;
            continue;
        }
        ASSERT_EQ(result.size(), 3u) << allowed;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(vector_count(result[i].data), 20u) << allowed;
        completed = true;
    }
    EXPECT_TRUE(completed);
    // More than three failing tries show failures at several points of the read.
    EXPECT_GT(failures, 3);
}

TEST_F(select_rows_doubles, selected_on_a_dataset_opened_from_a_path_reads_every_row)
{
    sample data;
    object_ptr object(data.table);
    // The third argument is true here, but a table opened as a dataset has no selection to ask
    // for.
    columns result(object->select({u"count"}, u"", true, {}, false, 0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(vector_count(result[0].data), 4u);
    EXPECT_EQ(utilities->created, 0) << "only a layer has a selection to ask for";
    EXPECT_TRUE(data.table->select_calls.empty());
}

TEST_F(select_rows_doubles, selected_on_a_layer_reads_the_rows_of_its_selection)
{
    const struct {
        const char* what;
        HRESULT answer;
        std::vector<LONG> ids;
        std::vector<int32_t> counts;
        bool selection_set;
    } cases[] = {
        {"an empty selection", S_OK, {}, {}, true},
        {"two rows, in id order", S_OK, {4, 2}, {integer_na, 30}, true},
        {"no selection at all", S_FALSE, {}, {0, integer_na, 20, 30}, false},
    };
    // For ids {4, 2}, id 2 is row 1, whose count is NA, and id 4 is row 3, whose count is 30. The
    // rows come in id order, giving {NA, 30}.
    for (const auto& c : cases) {
        sample data;
        fake_ptr<fake_layer> layer = make_selection_layer(data.table.p);
        utilities->instance = make<fake_selection_utilities>();
        selection().answer = c.answer;
        selection().ids = make<fake_enum_ids>(c.ids).p;
        object_ptr object(layer);
        columns result(object->select({u"count"}, u"value > 0", true, {}, false, 0));
        ASSERT_EQ(result.size(), 1u) << c.what;
        EXPECT_EQ(ints_of(result[0].data), c.counts) << c.what;
        ASSERT_EQ(selection().asked.size(), 1u) << c.what;
        EXPECT_EQ(selection().asked[0], layer->unknown()) << c.what;
        // S_FALSE means there is no selection, so the whole table is searched with the where
        // clause.
        if (!c.selection_set) {
            EXPECT_TRUE(data.table->select_calls.empty()) << c.what;
            EXPECT_EQ(data.table->searches, 1) << c.what;
            continue;
        }
        ASSERT_EQ(data.table->select_calls.size(), 1u) << c.what;
        const fake_search_table::select_call& call = data.table->select_calls[0];
        EXPECT_EQ(call.filter, nullptr);
        EXPECT_EQ(call.kind, 1);
        EXPECT_EQ(call.option, 3);
        EXPECT_EQ(call.workspace, nullptr);
        EXPECT_EQ(data.table->searches, 0) << "the rows come from the selection set";
        fake_selection_set& set = *data.table->sets[0];
        // The selection set receives the ids in the order the enumeration gave them.
        EXPECT_EQ(set.added, c.ids) << c.what;
        EXPECT_EQ(set.searches, 1);
        EXPECT_EQ(set.searched_with.p, static_cast<stelmar::query_filter*>(filters->instance.p));
        EXPECT_EQ(set.searched_recycling, VARIANT_TRUE);
        // The where clause goes on the filter used to search the selection set.
        EXPECT_EQ(filter().where_clause, u"value > 0");
    }
}

TEST_F(select_rows_doubles, a_selection_that_cannot_be_read_fails_rather_than_reading_every_row)
{
    enum class breaks { utilities, selected_ids, selection_set, enumeration };
    for (breaks what : {breaks::utilities, breaks::selected_ids, breaks::selection_set, breaks::enumeration}) {
        sample data;
        fake_ptr<fake_layer> layer = make_selection_layer(data.table.p);
        utilities->instance = make<fake_selection_utilities>();
        selection().answer = S_OK;
        fake_ptr<fake_enum_ids> ids = make<fake_enum_ids>(std::vector<LONG>{1, 2});
        selection().ids = ids.p;
        // The utilities class cannot be made.
        utilities->answer = what == breaks::utilities ? REGDB_E_CLASSNOTREG : S_OK;
        if (what == breaks::selected_ids) selection().answer = E_FAIL;
        if (what == breaks::selection_set) data.table->select_answer = E_FAIL;
        if (what == breaks::enumeration) ids->end_answer = E_FAIL;
        object_ptr object(layer);
        columns result(object->select({u"count"}, u"", true, {}, false, 0));
        EXPECT_TRUE(result.empty()) << int(what);
        // Whatever step breaks, neither the table nor any selection set is searched.
        EXPECT_EQ(data.table->searches, 0) << int(what);
        for (const auto& set : data.table->sets) EXPECT_EQ(set->searches, 0) << int(what);
    }
}

TEST_F(select_rows_doubles, nothing_is_selected_without_fields_table_filter_or_search)
{
    {
        sample data;
        object_ptr object(data.table);
        // An empty field list creates no filter and makes no search.
        EXPECT_TRUE(columns(object->select({}, u"", false, {}, false, 0)).empty());
        EXPECT_EQ(filters->created, 0);
        EXPECT_EQ(data.table->searches, 0);
    }
    {
        fake_ptr<fake_dataset> workspace = make<fake_dataset>(2, u"store.gdb");
        // A dataset answering only as a dataset and workspace is refused, naming what it is.
        workspace->answer_only<stelmar::dataset, stelmar::workspace>();
        object_ptr object(workspace);
        EXPECT_TRUE(columns(object->select({u"count"}, u"", false, {}, false, 0)).empty());
        EXPECT_EQ(com_error_text(), u"'store.gdb' is a Container, not a table or feature class");
    }
    {
        sample data;
        // The filter cannot be made, so there is no query at all.
        filters->answer = REGDB_E_CLASSNOTREG;
        object_ptr object(data.table);
        EXPECT_TRUE(columns(object->select({u"count"}, u"", false, {}, false, 0)).empty());
        EXPECT_EQ(data.table->searches, 0) << "no query, no rows: not every row";
        filters->answer = S_OK;
    }
    {
        sample data;
        // Putting the where clause fails.
        filter().where_answer = E_INVALIDARG;
        object_ptr object(data.table);
        EXPECT_TRUE(columns(object->select({u"count"}, u"count >", false, {}, false, 0)).empty());
        EXPECT_EQ(data.table->searches, 0) << "a where clause not set would select every row";
        filter().where_answer = S_OK;
    }
    {
        sample data;
        // The search itself fails, and the host's text is reported.
        data.table->search_answer = E_FAIL;
        object_ptr object(data.table);
        com_error_text();
        EXPECT_TRUE(columns(object->select({u"count"}, u"count >", false, {}, false, 0)).empty());
        EXPECT_EQ(com_error_text(), u"the where clause is not understood");
    }
}

TEST_F(select_rows_doubles, a_mosaic_dataset_is_read_through_its_catalog)
{
    sample data;
    fake_ptr<fake_dataset> mosaic = make<fake_dataset>(29, u"mosaic");
    mosaic->answer_only<stelmar::dataset, stelmar::mosaic_dataset>();
    mosaic->catalog = data.table.p;
    object_ptr object(mosaic);
    // The mosaic dataset's rows come from its catalog table, which is searched once.
    columns result(object->select({u"OBJECTID"}, u"", false, {}, false, 0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(ints_of(result[0].data), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(data.table->searches, 1);
}

TEST_F(select_rows_doubles, unknown_geometry_formats_read_as_coordinates_and_other_geometry_as_polygons)
{
    sample data;
    fake_ptr<fake_point> point = make<fake_point>(7, 8);
    data.table->rows[0][1] = geometry_value(point->unknown());
    // Unknown format numbers all fall back to point coordinates.
    for (int format : {-1, 4, 99}) {
        object_ptr object(data.table);
        columns result(object->select({u"Shape"}, u"", false, {}, false, format));
        ASSERT_EQ(result.size(), 1u) << format;
        EXPECT_EQ(result[0].kind, column_kind::point);
        EXPECT_EQ(strings_of(result[0].part_names), (std::vector<std::string>{"x", "y"})) << format;
        const std::vector<const PROPVARIANT*> parts = elements_of(result[0].data);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(doubles_of(*parts[0]).at(0), 7);
        // All four rows are present in the y part, not only the one with a point.
        EXPECT_EQ(vector_count(*parts[1]), 4u);
    }

    // A multipatch field: polygon kind, so that its column has every row.
    fake_ptr<fake_fields> fields = make<fake_fields>();
    fields->add(u"Shape", stelmar::field_type::geometry)->geometry_def =
        make<fake_geometry_def>(true, false, stelmar::geometry_type::multipatch).p;
    fake_ptr<fake_cursor> cursor =
        make<fake_cursor>(CComPtr<stelmar::fields>(fields.p), row_data{{null_value()}, {CComVariant()}});
    // Format 1 reads the multipatch with polygon kind. The null and empty values both take rows.
    columns result(read_cursor_columns(cursor, {u"Shape"}, {}, false, 1));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].kind, column_kind::polygon);
    const std::vector<const PROPVARIANT*> rows = elements_of(result[0].data);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(bytes_of(*rows[0]), (std::vector<uint8_t>{1, 3, 0, 0, 0, 0, 0, 0, 0})) << "the empty polygon";
}

} // namespace
} // namespace tess
