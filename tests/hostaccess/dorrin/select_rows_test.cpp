// Row selection with `selected` on the Dorrin host: a feature layer's own
// selection wins, else its definition (selection and query) limits the rows.
#include "dorrin_layer_doubles.h"
#include "record_contents.h"

#include "datasets/host_dataset_object.h"
#include "selection/column_record_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess::testing {
namespace {

// count 0, 10, 20, 30 in rows 1 to 4.
struct sample {
    // Builds a two-column table of four rows: row i+1 (OBJECTID) holds count i*10, so row 3 holds
    // 20. The table becomes the layer's feature class, so the layer's selections, its definition
    // and a plain table search all reach the same rows.
    sample()
    {
        fields->add(u"OBJECTID", stelmar::field_type::oid);
        fields->add(u"count", stelmar::field_type::integer);
        row_data rows;
        for (LONG i = 0; i < 4; ++i) rows.push_back({CComVariant(i + 1), CComVariant(i * 10)});
        table = make<fake_search_table>(CComPtr<stelmar::fields>(fields.p), rows);
        // Without this link the layer would have no rows for the selection sets made by set_of to
        // refer to.
        layer->feature_class = table.p;
    }
    // Makes a selection set over the sample's table holding the given object ids. An empty list
    // gives an empty set, which the cases use to mean that a layer has no selection of that kind.
    fake_ptr<fake_selection_set> set_of(std::vector<LONG> ids)
    {
        fake_ptr<fake_selection_set> set = make<fake_selection_set>(table.p);
        for (LONG id : ids) set->add(id);
        return set;
    }
    // The counts a selection of "count" gives.
    std::vector<int32_t> counts(IUnknown* opened, const std::u16string& where, bool selected)
    {
        // Wraps whatever was opened (the layer or the table) the same way the host's datasets are
        // wrapped, so the selection takes the path it takes for real callers.
        dataset_object* object = wrap_dataset(opened);
        std::vector<column_record*> records = object->select({u"count"}, where, selected, {}, false, 0);
        object->destroy(1);
        std::vector<int32_t> out;
        // One column was asked for, so success gives exactly one record. Any other count, such as
        // none when the host refuses the where clause, leaves the result empty.
        if (records.size() == 1) out = ints_of(records[0]->data);
        // Every record is freed whatever the count, so a failing case does not leak the records it
        // did get.
        for (column_record* record : records) free_column_record(record);
        return out;
    }

    fake_ptr<fake_fields> fields = make<fake_fields>();
    // Set in the constructor, because the table needs the fields and rows built there.
    fake_ptr<fake_search_table> table;
    fake_ptr<fake_dorrin_layer> layer = make<fake_dorrin_layer>();
};

class dorrin_select_rows : public selection_double_test {};

TEST_F(dorrin_select_rows, the_layers_selection_or_definition_limits_the_rows_and_the_where_clause)
{
    // Which object the search is expected to run on: the table itself, the user's selection, the
    // table view's selection or the definition's selection.
    enum class source { table, user, view, definition };
    const struct {
        const char* what;
        std::vector<LONG> user;            // the feature layer's selection
        bool user_fails;                   // its getter fails: the table view's is asked
        std::vector<LONG> definition;      // the definition's selection
        std::u16string query;              // the definition query
        std::u16string where;
        std::u16string where_set;          // what the filter ends with
        source searched;
        std::vector<int32_t> counts;       // the stand-in search ignores the where clause
        int query_reads;
    } cases[] = {
        {"a query alone, with a where clause", {}, false, {}, u"count > 5", u"count < 25", u"count > 5 AND (count < 25)",
         source::table, {0, 10, 20, 30}, 1},
        {"a query alone", {}, false, {}, u"count > 5", u"", u"count > 5", source::table, {0, 10, 20, 30}, 1},
        {"a where clause alone", {}, false, {}, u"", u"count < 25", u"count < 25", source::table, {0, 10, 20, 30}, 1},
        {"neither", {}, false, {}, u"", u"", u"", source::table, {0, 10, 20, 30}, 1},
        {"the user's selection wins", {2, 4}, false, {1}, u"count > 5", u"count < 25", u"count < 25", source::user,
         {10, 30}, 0},
        {"the table view's selection", {3}, true, {}, u"count > 5", u"", u"", source::view, {20}, 0},
        {"an empty selection leaves the definition", {}, false, {1, 3}, u"count > 5", u"count < 25",
         u"count > 5 AND (count < 25)", source::definition, {0, 20}, 1},
    };
    // Each case gets a fresh sample and a fresh filter instance, so the search counts, query reads
    // and where clause checked below belong to this case alone.
    for (const auto& c : cases) {
        sample data;
        filters->instance = make<fake_query_filter>();
        fake_ptr<fake_selection_set> user = data.set_of(c.user);
        fake_ptr<fake_selection_set> definition = data.set_of(c.definition);
        // When the layer's own selection getter fails, the user's ids are put in the table view's
        // selection instead. In "the table view's selection" that is id 3, so only count 20 is
        // expected.
        if (c.user_fails) {
            data.layer->layer_selection_answer = E_NOTIMPL;
            data.layer->view = make<fake_view_selection>();
            data.layer->view->set = user.p;
        } else {
            data.layer->layer_selection = user.p;
        }
        // The definition is set in every case, even where the user's selection should win. A
        // query_reads of 0 then shows that the definition was not consulted.
        data.layer->definition_selection = definition.p;
        data.layer->definition_query = c.query;

        // Traced for "an empty selection leaves the definition": the user's set is empty, so the
        // definition's ids 1 and 3 give counts 0 and 20, and the filter ends with "count > 5 AND
        // (count < 25)".
        EXPECT_EQ(data.counts(data.layer, c.where, true), c.counts) << c.what;
        EXPECT_EQ(filter().where_clause, c.where_set) << c.what;
        EXPECT_EQ(data.layer->query_reads, c.query_reads) << c.what;
        // A null set stands for the table source: the table itself must be searched once, and
        // there is no selection set to check.
        const fake_selection_set* searched_set = c.searched == source::definition ? definition.p
                                                 : c.searched == source::table   ? nullptr
                                                                                 : user.p;
        EXPECT_EQ(data.table->searches, searched_set ? 0 : 1) << c.what;
        if (searched_set) {
            EXPECT_EQ(searched_set->searches, 1) << c.what;
            // The selection set must be searched with the very filter instance the case installed,
            // and with recycling asked for.
            EXPECT_EQ(searched_set->searched_with.p, static_cast<stelmar::query_filter*>(filters->instance.p));
            EXPECT_EQ(searched_set->searched_recycling, VARIANT_TRUE);
        }
    }
}

// Without `selected`, neither the layer's selection nor its definition query is asked, even when
// both are present, so all four rows come back.
TEST_F(dorrin_select_rows, without_selected_or_a_layer_the_where_clause_alone_applies)
{
    sample data;
    data.layer->definition_query = u"count > 5";
    data.layer->layer_selection = data.set_of({2}).p;
    EXPECT_EQ(data.counts(data.layer, u"count < 25", false), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(filter().where_clause, u"count < 25");
    EXPECT_EQ(data.layer->selection_asks + data.layer->query_reads, 0);

    // A feature class opened by its path has no selection to ask.
    EXPECT_EQ(data.counts(data.table, u"count < 25", true), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(filter().where_clause, u"count < 25");
    EXPECT_EQ(utilities->created, 0);
}

TEST_F(dorrin_select_rows, a_where_clause_the_host_refuses_selects_nothing)
{
    // The definition query makes a where clause that has to be set even though the caller passed
    // none, so the refusal below still applies.
    sample data;
    data.layer->definition_query = u"count > 5";
    // The host's filter answers E_INVALIDARG to setting the where clause. The selection must then
    // give no record and search nothing.
    filter().where_answer = E_INVALIDARG;
    EXPECT_TRUE(data.counts(data.layer, u"", true).empty());
    EXPECT_EQ(data.table->searches, 0) << "a where clause not set would select every row";
}

} // namespace
} // namespace tess::testing
