// Selection sets of row ids and the selection of a layer in the open map: the
// way geoprocessing tools read only the rows the user selected.
#include "cursor_test_support.h"
#include "open_map_test_support.h"

#include "fixtures.h"

#include "winc/safearray.h"

namespace {

using namespace host_test;

// Asks the table for an id set with the empty option and no filter, so the set starts with no ids.
// If the call fails, the error text is recorded and the returned pointer may be null.
CComPtr<stelmar::selection_set> empty_set(stelmar::table* table)
{
    CComPtr<stelmar::selection_set> set;
    EXPECT_EQ(table->select(nullptr, stelmar::selection_kind::ids, stelmar::selection_option::empty, nullptr, &set),
              S_OK)
        << error_text();
    return set;
}

// Drains the enumerator. A further next after the end must still give S_FALSE, rather than
// restarting or failing.
std::vector<LONG> ids_in(stelmar::enum_ids* ids)
{
    std::vector<LONG> found;
    LONG id = 0;
    while (ids->next(&id) == S_OK) found.push_back(id);
    EXPECT_EQ(ids->next(&id), S_FALSE);
    return found;
}

// Each test runs once per store suffix, and typed_table builds a fresh store for it under the
// test's path.
class selection_sets : public dataset_test, public ::testing::WithParamInterface<const char*> {
protected:
    CComQIPtr<stelmar::table> typed_table()
    {
        // GetParam is a suffix such as ".gpkg", so the store is typed.gpkg or typed.gdb.
        const std::string store = path(std::string("typed") + GetParam());
        fixtures::make_typed_rows(store);
        CComQIPtr<stelmar::table> table(open(store + "/typed_points"));
        // CComQIPtr is null when the opened object does not answer table. The failure is recorded,
        // but the null pointer is still returned.
        EXPECT_TRUE(table);
        return table;
    }

    std::vector<LONG> searched(stelmar::selection_set* set, const char16_t* where)
    {
        CComPtr<stelmar::cursor> rows;
        EXPECT_EQ(set->search(make_filter(u"whole", where), VARIANT_TRUE, &rows), S_OK) << error_text();
        // A failed search gives the value {99999} instead of an empty list, so a failure cannot
        // pass as "no rows".
        return rows ? ids_of(read_rows(rows)) : std::vector<LONG>{99999};
    }
};

TEST_P(selection_sets, an_empty_set_gives_no_rows)
{
    CComQIPtr<stelmar::table> table = typed_table();
    CComPtr<stelmar::selection_set> set = empty_set(table);
    LONG count = -1;
    EXPECT_EQ(set->get_count(&count), S_OK);
    EXPECT_EQ(count, 0);
    // An empty set must give nothing, both with no clause and with a real one.
    EXPECT_EQ(searched(set, nullptr), std::vector<LONG>{});
    EXPECT_EQ(searched(set, u"whole > 0"), std::vector<LONG>{});
}

// Ids arrive in any order and more than once; the set keeps each once, and
// its rows come in id order, ids of no row skipped.
TEST_P(selection_sets, a_set_gives_its_rows_that_match_in_id_order)
{
    CComQIPtr<stelmar::table> table = typed_table();
    CComPtr<stelmar::selection_set> set = empty_set(table);
    // Six adds, one of them a repeat of 3, and 99 names no row; each add still returns S_OK, and
    // the count comes to five distinct ids.
    for (LONG id : {5, 1, 3, 3, 99, 2}) EXPECT_EQ(set->add(id), S_OK);
    LONG count = -1;
    EXPECT_EQ(set->get_count(&count), S_OK);
    EXPECT_EQ(count, 5);
    CComPtr<stelmar::enum_ids> ids;
    ASSERT_EQ(set->get_ids(&ids), S_OK);
    // get_ids gives the kept ids sorted, and it includes 99 although no row has that id.
    EXPECT_EQ(ids_in(ids), (std::vector<LONG>{1, 2, 3, 5, 99}));

    struct where_case {
        const char16_t* where;
        std::vector<LONG> ids;
    };
    // Searches skip 99, so no clause gives 1, 2, 3, 5. The clause cases depend on the values
    // fixtures::make_typed_rows writes. A bound above the largest LONG matches nothing.
    for (const where_case& c : {where_case{nullptr, {1, 2, 3, 5}}, where_case{u"whole > 0", {1, 5}},
                                where_case{u"whole IS NULL OR text = 'last'", {3, 5}},
                                where_case{u"whole > 2147483647", {}}}) {
        SCOPED_TRACE(c.where ? winc::utf16_to_utf8(c.where) : "no clause");
        EXPECT_EQ(searched(set, c.where), c.ids);
    }

    // The rows carry their values like a table's.
    CComPtr<stelmar::cursor> rows;
    // A null filter gives all four stored rows, with every field.
    ASSERT_EQ(set->search(nullptr, VARIANT_TRUE, &rows), S_OK);
    const auto read = read_rows(rows);
    ASSERT_EQ(read.size(), 4u);
    // Row 0 is id 1 and row 3 is id 5. Field 3 holds a whole number and field 1 a point; the
    // values come from the fixture.
    EXPECT_EQ(read[0][3].lVal, 123456);
    EXPECT_EQ(point_of(read[3][1]).x, 0.5);
}

TEST_P(selection_sets, a_rejected_clause_and_other_set_kinds_fail_with_a_reason)
{
    CComQIPtr<stelmar::table> table = typed_table();
    CComPtr<stelmar::selection_set> set = empty_set(table);
    set->add(1);
    CComPtr<stelmar::cursor> rows;
    // A clause naming an unknown field must fail, leave the cursor null, and put the field's name
    // in the error text.
    EXPECT_TRUE(FAILED(set->search(make_filter(nullptr, u"nosuch = 1"), VARIANT_TRUE, &rows)));
    EXPECT_EQ(rows.p, nullptr);
    EXPECT_NE(error_text().find("nosuch"), std::string::npos);

    CComPtr<stelmar::selection_set> other;
    // Kind 2 is refused, unlike selection_kind::ids. A null output pointer gives E_POINTER.
    EXPECT_TRUE(FAILED(table->select(nullptr, 2, stelmar::selection_option::empty, nullptr, &other)));
    EXPECT_EQ(other.p, nullptr);
    EXPECT_EQ(table->select(nullptr, 1, 3, nullptr, nullptr), E_POINTER);
}

// Test names get the suffix without its dot, so ".gpkg" becomes "gpkg", because gtest parameter
// names may not contain a dot.
INSTANTIATE_TEST_SUITE_P(stores, selection_sets, ::testing::Values(".gpkg", ".gdb"),
                         [](const auto& info) { return std::string(info.param + 1); });

// The host application sets a feature layer's selection; the geoprocessing
// utilities hand it to tools.
class layer_selection : public open_map_test {
protected:
    void SetUp() override
    {
        open_map_test::SetUp();
        // Returns at once if the base set-up failed fatally, so no layers are added to a map that
        // was not set up.
        if (HasFatalFailure()) return;
        fixtures::make_typed_rows(path("typed.gpkg"));
        fixtures::make_geotiff(path("elevation.tif"));
        const CComBSTR source(winc::utf8_to_utf16(path("typed.gpkg/typed_points")).c_str());
        // A feature layer Typed from the GeoPackage table and a raster layer Heights from the
        // GeoTIFF; the later tests select on them by these names.
        ASSERT_EQ(map_->add_layer(CComBSTR(u"Typed"), stelmar::layer_kind::feature, source, VARIANT_TRUE), S_OK);
        const CComBSTR raster(winc::utf8_to_utf16(path("elevation.tif")).c_str());
        ASSERT_EQ(map_->add_layer(CComBSTR(u"Heights"), stelmar::layer_kind::raster, raster, VARIANT_TRUE), S_OK);
    }

    // Null ids ask select_ids to clear the selection; otherwise the ids go in as a zero-based
    // one-dimensional array of the given type. Only VT_I4 arrays get the ids copied in, so other
    // types arrive as created. The array is destroyed as soon as the call returns.
    HRESULT select(const char16_t* name, const std::vector<LONG>* ids, VARTYPE type = VT_I4)
    {
        if (ids == nullptr) return map_->select_ids(CComBSTR(name), nullptr);
        SAFEARRAY* array = SafeArrayCreateVector(type, 0, ULONG(ids->size()));
        if (type == VT_I4 && !ids->empty()) std::copy(ids->begin(), ids->end(), static_cast<LONG*>(array->pvData));
        const HRESULT hr = map_->select_ids(CComBSTR(name), array);
        SafeArrayDestroy(array);
        return hr;
    }
};

TEST_F(layer_selection, feature_layers_report_the_ids_the_user_selected)
{
    CComPtr<IUnknown> typed = layer(u"typed");
    ASSERT_TRUE(answers<stelmar::layer_selection>(typed));
    // Only the feature layer answers layer_selection; the raster layer does not.
    EXPECT_FALSE(answers<stelmar::layer_selection>(layer(u"heights")));

    CComPtr<stelmar::enum_ids> ids;
    // S_FALSE with a null enumerator means there is no selection at all. An empty selection is
    // different: it gives S_OK and no ids.
    EXPECT_EQ(utilities_->get_selected_ids(typed, &ids), S_FALSE); // nothing selected yet
    EXPECT_EQ(ids.p, nullptr);

    const std::vector<LONG> chosen{4, 2};
    // Names match regardless of case: TYPED selects the layer added as Typed.
    ASSERT_EQ(select(u"TYPED", &chosen), S_OK);
    ASSERT_EQ(utilities_->get_selected_ids(typed, &ids), S_OK);
    // The ids come back as given, 4 then 2, not sorted the way a selection set's are.
    EXPECT_EQ(ids_in(ids), chosen);
    ids.Release();

    const std::vector<LONG> none;
    ASSERT_EQ(select(u"Typed", &none), S_OK); // a selection of nothing
    ASSERT_EQ(utilities_->get_selected_ids(typed, &ids), S_OK);
    EXPECT_EQ(ids_in(ids), none);
    ids.Release();

    // Passing no array clears the selection, back to the S_FALSE state.
    ASSERT_EQ(select(u"Typed", nullptr), S_OK); // cleared
    EXPECT_EQ(utilities_->get_selected_ids(typed, &ids), S_FALSE);
}

TEST_F(layer_selection, only_feature_layers_take_and_give_selections)
{
    const std::vector<LONG> chosen{1};
    // A raster layer, an unknown name and a non-VT_I4 array are each E_INVALIDARG.
    EXPECT_EQ(select(u"Heights", &chosen), E_INVALIDARG);
    EXPECT_EQ(select(u"missing", &chosen), E_INVALIDARG);
    EXPECT_EQ(select(u"Typed", &chosen, VT_BSTR), E_INVALIDARG);

    CComPtr<stelmar::enum_ids> ids;
    CComPtr<IUnknown> table = open(path("typed.gpkg/typed_points"));
    // An object that is not a layer, and a null layer, give E_INVALIDARG and leave ids null. A
    // null out pointer gives E_POINTER.
    EXPECT_EQ(utilities_->get_selected_ids(table, &ids), E_INVALIDARG);
    EXPECT_EQ(utilities_->get_selected_ids(nullptr, &ids), E_INVALIDARG);
    EXPECT_EQ(ids.p, nullptr);
    EXPECT_EQ(utilities_->get_selected_ids(layer(u"Typed"), nullptr), E_POINTER);
}

// What a tool does with a selected layer: its ids into a set of the layer's
// table, then a search through the set.
TEST_F(layer_selection, a_layers_selection_restricts_a_search)
{
    // The selection 5, 1, 4 is copied id by id into a set on the layer's own table, then narrowed
    // by the clause. Only 4 and 5 pass small > 0, and they come back in id order.
    const std::vector<LONG> chosen{5, 1, 4};
    ASSERT_EQ(select(u"Typed", &chosen), S_OK);
    CComPtr<IUnknown> typed = layer(u"Typed");
    CComPtr<stelmar::feature_class> data;
    ASSERT_EQ(CComQIPtr<stelmar::feature_layer>(typed)->get_feature_class(&data), S_OK);
    CComQIPtr<stelmar::table> table(data);
    CComPtr<stelmar::selection_set> set = empty_set(table);
    CComPtr<stelmar::enum_ids> ids;
    ASSERT_EQ(utilities_->get_selected_ids(typed, &ids), S_OK);
    LONG id = 0;
    while (ids->next(&id) == S_OK) set->add(id);
    CComPtr<stelmar::cursor> rows;
    ASSERT_EQ(set->search(make_filter(u"whole", u"small > 0"), VARIANT_TRUE, &rows), S_OK);
    EXPECT_EQ(ids_of(read_rows(rows)), (std::vector<LONG>{4, 5}));
}

} // namespace
