// Describing datasets: children, fields, shape, properties and extent, over
// doubles that give what the stand-in's real data never does.
#include "datasets/dataset_description.h"

#include "dataset_doubles.h"
#include "named_list_reading.h"

#include "winc/atl.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using testing::entries_of;
using testing::fake_dataset;
using testing::fake_fields;
using testing::fake_property_set;
using testing::list_entries;
using testing::make;

// Attach moves the VARIANT's contents into the holder and leaves the argument empty, so whatever
// BSTRs or SAFEARRAYs the call under test allocated are freed when the returned CComVariant goes
// out of scope.
CComVariant held(VARIANT value)
{
    CComVariant holder;
    holder.Attach(&value);
    return holder;
}

// Builds six fields in a fixed order that covers each field type name the tests expect, plus code
// 13, which has no name and so comes out as its number.
testing::fake_ptr<testing::fake_fields> feature_class_fields()
{
    testing::fake_ptr<testing::fake_fields> fields = make<fake_fields>();
    fields->add(u"OBJECTID", 6);
    // Only Shape carries a geometry definition; describe_shape reads its two flags as hasZ and
    // hasM, so (true, false) shows up below as bool -1 and bool 0.
    fields->add(u"Shape", 7)->geometry_def = make<testing::fake_geometry_def>(true, false).p;
    fields->add(u"name", 4);
    fields->add(u"image", 9);
    fields->add(u"future", 13);
    fields->add(u"day", 5);
    return fields;
}

// Each field becomes one entry named after the field, with its type name as text. Passing true
// drops the raster field (code 9) and keeps the others in table order.
TEST(describe_fields, names_each_field_by_its_type_name_in_table_order)
{
    testing::fake_ptr<testing::fake_dataset> table = testing::make_feature_class();
    table->fields = feature_class_fields().p;
    CComVariant all = held(describe_fields(table, false));
    EXPECT_EQ(entries_of(all), (list_entries{{"OBJECTID", "text OID"},
                                             {"Shape", "text Geometry"},
                                             {"name", "text String"},
                                             {"image", "text Raster"},
                                             {"future", "text 13"},
                                             {"day", "text Date"}}));
    // The values array is typed as BSTR, not as VARIANT, so a reader must unpack it as text.
    EXPECT_EQ(testing::values_type(all), VT_BSTR);

    // The same fields, but with rasters excluded: only "image" goes, and "future" and "day" keep
    // their places.
    CComVariant without_raster = held(describe_fields(table, true));
    EXPECT_EQ(entries_of(without_raster), (list_entries{{"OBJECTID", "text OID"},
                                                        {"Shape", "text Geometry"},
                                                        {"name", "text String"},
                                                        {"future", "text 13"},
                                                        {"day", "text Date"}}));
}

// This test separates three results: VT_NULL for no table or no fields collection, an array with
// no entries for an empty collection, and the same empty array when every field is skipped.
TEST(describe_fields, a_table_without_fields_gives_a_list_without_entries_and_no_table_nothing)
{
    EXPECT_EQ(held(describe_fields(nullptr, false)).vt, VT_NULL);
    testing::fake_ptr<testing::fake_dataset> table = testing::make_table();
    // A table whose fields collection is absent counts as nothing, the same as no table at all.
    EXPECT_EQ(held(describe_fields(table, false)).vt, VT_NULL) << "no fields collection";

    table->fields = make<fake_fields>().p;
    CComVariant empty = held(describe_fields(table, false));
    // An empty collection still gives an array variant rather than VT_NULL.
    ASSERT_EQ(empty.vt, VT_ARRAY | VT_VARIANT);
    // With no entries, neither the names nor the values array is allocated, so both pointers come
    // back null.
    const named_list_arrays arrays = unpack_named_list(empty);
    EXPECT_EQ(arrays.names, nullptr);
    EXPECT_EQ(arrays.values, nullptr);

    testing::fake_ptr<testing::fake_fields> rasters_only = make<fake_fields>();
    rasters_only->add(u"image", 9);
    rasters_only->items.emplace_back(nullptr); // a field the collection cannot give
    table->fields = rasters_only.p;
    // With rasters excluded, "image" is dropped and the null item is skipped, so nothing is left
    // and the names array is null. With rasters kept, only "image" is listed.
    EXPECT_EQ(unpack_named_list(held(describe_fields(table, true))).names, nullptr);
    EXPECT_EQ(entries_of(held(describe_fields(table, false))), (list_entries{{"image", "text Raster"}}));
}

// Entries come in a fixed order: the type name, the Z and M flags of the shape field, and then WKT
// and WKID when a spatial reference is present.
TEST(describe_shape, gives_type_and_flags_then_the_spatial_reference)
{
    testing::fake_ptr<testing::fake_dataset> parcels = testing::make_feature_class(u"parcels");
    // Shape code 4 is named Polygon in the table.
    parcels->shape_type = 4;
    parcels->fields = feature_class_fields().p;
    // The WKID and WKT text both pass through unchanged, as int and text entries.
    parcels->reference = make<testing::fake_spatial_reference>(26911, u"PROJCS[\"NAD83 / UTM 11N\"]").p;
    EXPECT_EQ(entries_of(held(describe_shape(parcels))), (list_entries{{"type", "text Polygon"},
                                                                       {"hasZ", "bool -1"},
                                                                       {"hasM", "bool 0"},
                                                                       {"WKT", "text PROJCS[\"NAD83 / UTM 11N\"]"},
                                                                       {"WKID", "int 26911"}}));
}

TEST(describe_shape, codes_beyond_the_table_missing_fields_and_no_reference)
{
    // No dataset gives VT_NULL rather than an empty list.
    EXPECT_EQ(held(describe_shape(nullptr)).vt, VT_NULL);
    testing::fake_ptr<testing::fake_dataset> odd = testing::make_feature_class();
    // Code 30 has no name in the table, so the entry is its number as text.
    odd->shape_type = 30;
    odd->shape_field = u"Geometry"; // not among the fields: no flags to read
    odd->fields = feature_class_fields().p;
    // With no field matching the shape field's name, both flags read false. With no reference set,
    // WKT and WKID are left out.
    EXPECT_EQ(entries_of(held(describe_shape(odd))),
              (list_entries{{"type", "text 30"}, {"hasZ", "bool 0"}, {"hasM", "bool 0"}}));

    // Code 8 is also unnamed. Once the fields collection is released the flags still read false
    // instead of failing.
    odd->shape_type = 8;
    odd->fields.Release();
    EXPECT_EQ(entries_of(held(describe_shape(odd))),
              (list_entries{{"type", "text 8"}, {"hasZ", "bool 0"}, {"hasM", "bool 0"}}));
}

TEST(describe_properties, property_set_entries_then_the_geodatabase_release)
{
    // No dataset gives VT_NULL.
    EXPECT_EQ(held(describe_properties(nullptr)).vt, VT_NULL);
    testing::fake_ptr<testing::fake_dataset> gdb = make<fake_dataset>(2, u"x.gdb");
    // The double answers the release interface as well, and that is what adds the gdb_version
    // entry after the property set's own entries.
    gdb->answer_only<stelmar::dataset, stelmar::workspace, stelmar::gdb_release>();
    testing::fake_ptr<testing::fake_property_set> properties = make<fake_property_set>();
    properties->set_texts({{u"DATABASE", u"/d/x.gdb"}, {u"driver", u"OpenFileGDB"}});
    gdb->properties = properties.p;
    // Major and minor become a nested list under gdb_version: {major=int 10,minor=int 0}.
    gdb->major = 10;
    gdb->minor = 0;
    EXPECT_EQ(entries_of(held(describe_properties(gdb))), (list_entries{{"DATABASE", "text /d/x.gdb"},
                                                                        {"driver", "text OpenFileGDB"},
                                                                        {"gdb_version", "{major=int 10,minor=int 0}"}}));

    // No property set, or one that refuses: the list starts empty.
    gdb->properties.Release();
    EXPECT_EQ(entries_of(held(describe_properties(gdb))), (list_entries{{"gdb_version", "{major=int 10,minor=int 0}"}}));
    // S_FALSE is handled like a refusal even though it is a success code, so only gdb_version
    // remains.
    properties->answer = S_FALSE;
    gdb->properties = properties.p;
    EXPECT_EQ(entries_of(held(describe_properties(gdb))), (list_entries{{"gdb_version", "{major=int 10,minor=int 0}"}}));

    testing::fake_ptr<testing::fake_dataset> folder = make<fake_dataset>(2, u"data");
    folder->answer_only<stelmar::dataset, stelmar::workspace>();
    // This workspace has neither a property set nor the release interface. Nothing contributes an
    // entry, yet the result is still an array variant.
    CComVariant nothing = held(describe_properties(folder));
    ASSERT_EQ(nothing.vt, VT_ARRAY | VT_VARIANT) << "a list without entries, not VT_NULL";
    EXPECT_TRUE(entries_of(nothing).empty());
}

// A dataset that answers the raster dataset interface gets format, compression_type and bands
// appended after its own property entries.
TEST(describe_properties, a_raster_dataset_adds_its_raster_description)
{
    testing::fake_ptr<testing::fake_dataset> raster = make<fake_dataset>(12, u"dem.img");
    raster->answer_only<stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset>();
    testing::fake_ptr<testing::fake_property_set> properties = make<fake_property_set>();
    properties->set_texts({{u"source", u"survey"}});
    raster->properties = properties.p;
    raster->format = u"IMAGINE Image";
    // The double's defaults give compression "None" and a single band, Band_1, whose value is
    // null.
    EXPECT_EQ(entries_of(held(describe_properties(raster))), (list_entries{{"source", "text survey"},
                                                                           {"format", "text IMAGINE Image"},
                                                                           {"compression_type", "text None"},
                                                                           {"bands", "{Band_1=null}"}}));
    // Without entries of its own, the raster's alone.
    raster->properties.Release();
    // With the property set released, the raster's entries start the list, so "format" is first.
    EXPECT_EQ(entries_of(held(describe_properties(raster))).front().first, "format");
}

TEST(describe_properties, values_that_are_not_variants_are_refused_and_both_arrays_freed)
{
    testing::fake_ptr<testing::fake_dataset> dataset = testing::make_table();
    testing::fake_ptr<testing::fake_property_set> properties = make<fake_property_set>();
    CComSafeArray<BSTR> names(1);
    names.GetAt(0) = SysAllocString(u"count");
    CComSafeArray<int32_t> numbers(1);
    numbers.GetAt(0) = 7;
    // Detach hands both SAFEARRAYs to the double, so these CComSafeArray objects no longer free
    // them. The names are BSTR and the values are VT_I4, not variants.
    properties->set_arrays(names.Detach(), VT_BSTR, numbers.Detach(), VT_I4);
    dataset->properties = properties.p;
    // The refusal escapes describe_properties as a CAtlException carrying E_INVALIDARG. It is not
    // turned into VT_NULL here.
    try {
        CComVariant described = held(describe_properties(dataset));
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(static_cast<HRESULT>(e), E_INVALIDARG);
    }
}

// Variant names are converted to text one by one. A BSTR is kept as it is, VT_I4 42 becomes "42",
// and a name that converts to no text is listed as "<null>" with its value kept.
TEST(property_set_to_list, names_given_as_variants_become_text_and_an_unconvertible_one_null)
{
    testing::fake_ptr<testing::fake_property_set> properties = make<fake_property_set>();
    CComSafeArray<VARIANT> names(3);
    names.GetAt(0).vt = VT_BSTR;
    names.GetAt(0).bstrVal = SysAllocString(u"Title");
    names.GetAt(1).vt = VT_I4;
    names.GetAt(1).lVal = 42;
    names.GetAt(2).vt = VT_UNKNOWN; // converts to no text
    names.GetAt(2).punkVal = nullptr;
    CComSafeArray<VARIANT> values(3);
    // The values 0, 1 and 2 line up with the three names by index.
    for (LONG i = 0; i < 3; ++i) {
        values.GetAt(i).vt = VT_I4;
        values.GetAt(i).lVal = i;
    }
    properties->set_arrays(names.Detach(), VT_VARIANT, values.Detach(), VT_VARIANT);
    CComVariant list = held(property_set_to_list(properties));
    EXPECT_EQ(entries_of(list), (list_entries{{"Title", "int 0"}, {"42", "int 1"}, {"<null>", "int 2"}}));
    // A null property set gives VT_NULL.
    EXPECT_EQ(held(property_set_to_list(nullptr)).vt, VT_NULL);
}

TEST(property_set_to_list, refusals_and_non_arrays_give_nothing)
{
    testing::fake_ptr<testing::fake_property_set> properties = make<fake_property_set>();
    properties->set_texts({{u"a", u"1"}});
    // S_FALSE and E_FAIL from the property set both give VT_NULL, not an empty list.
    for (HRESULT answer : {S_FALSE, E_FAIL}) {
        properties->answer = answer;
        EXPECT_EQ(held(property_set_to_list(properties)).vt, VT_NULL) << answer;
    }
    properties->answer = S_OK;
    // The same set answering S_OK gives its single entry.
    EXPECT_EQ(entries_of(held(property_set_to_list(properties))), (list_entries{{"a", "text 1"}}));

    // Values that are a scalar rather than an array give VT_NULL.
    properties->values.Clear();
    properties->values = 5;
    EXPECT_EQ(held(property_set_to_list(properties)).vt, VT_NULL);

    // Names of any other element type.
    CComSafeArray<double> numbers(1);
    CComSafeArray<VARIANT> values(1);
    properties->set_arrays(numbers.Detach(), VT_R8, values.Detach(), VT_VARIANT);
    // Names typed as doubles are refused as a whole, unlike the variant names above, which are
    // converted one by one.
    EXPECT_EQ(held(property_set_to_list(properties)).vt, VT_NULL);
}

TEST(extent_to_list, gives_the_four_coordinates_in_request_order)
{
    // No envelope gives VT_NULL.
    EXPECT_EQ(held(extent_to_list(nullptr)).vt, VT_NULL);
    testing::fake_ptr<testing::fake_dataset> envelope = make<fake_dataset>();
    // The double answers only the envelope interface. coords[0] to coords[3] are read as xmin,
    // ymin, xmax and ymax.
    envelope->answer_only<stelmar::envelope>();
    envelope->coords[0] = 1;
    envelope->coords[1] = 2;
    envelope->coords[2] = 3;
    envelope->coords[3] = 4;
    CComVariant list = held(extent_to_list(envelope));
    EXPECT_EQ(entries_of(list), (list_entries{{"xmin", "real 1"}, {"ymin", "real 2"}, {"xmax", "real 3"}, {"ymax", "real 4"}}));
    // The coordinates are stored as a VT_R8 array, not as variants.
    EXPECT_EQ(testing::values_type(list), VT_R8);
}

TEST(list_children, of_a_workspace_every_kind_in_the_hosts_order)
{
    testing::fake_ptr<testing::fake_dataset> gdb = make<fake_dataset>(2, u"x.gdb");
    gdb->answer_only<stelmar::dataset, stelmar::workspace>();
    testing::fake_ptr<testing::fake_name_enumeration> names = make<testing::fake_name_enumeration>();
    // Codes 4, 5 and 10 map to their type names. Codes 40 and -3 are outside the table, so they
    // give "<ERROR>", but their names are still listed.
    names->items = {make<testing::fake_dataset_name>(4, u"network").p, make<testing::fake_dataset_name>(5, u"wells").p,
                    make<testing::fake_dataset_name>(10, u"owners").p, make<testing::fake_dataset_name>(40, u"odd").p,
                    make<testing::fake_dataset_name>(-3, u"negative").p};
    gdb->names = names.p;
    const children_list children = list_children(gdb);
    // The workspace is asked once, with type 1, rather than once per kind.
    EXPECT_EQ(gdb->asked_type, 1) << "every kind";
    EXPECT_EQ(children.names, (std::vector<wide_string>{u"network", u"wells", u"owners", u"odd", u"negative"}));
    EXPECT_EQ(children.type_names,
              (std::vector<std::string>{"FeatureDataset", "FeatureClass", "Table", "<ERROR>", "<ERROR>"}));

    // A walk that fails part way keeps what came before.
    names->reset();
    // After two items the enumeration stops with a failure. The two children read before it are
    // kept, and nothing is thrown.
    names->stop_after = 2;
    EXPECT_EQ(list_children(gdb).names, (std::vector<wide_string>{u"network", u"wells"}));
    // A workspace that gives no names enumeration yields empty lists.
    gdb->names.Release();
    EXPECT_TRUE(list_children(gdb).names.empty());
}

// A feature dataset lists its subsets, each named by its own name and typed by its own code.
TEST(list_children, of_a_feature_dataset_its_subsets_and_of_anything_else_none)
{
    testing::fake_ptr<testing::fake_dataset> network = make<fake_dataset>(4, u"network");
    network->answer_only<stelmar::dataset, stelmar::feature_dataset, stelmar::geodataset>();
    testing::fake_ptr<testing::fake_dataset_enumeration> subsets = make<testing::fake_dataset_enumeration>();
    subsets->items = {testing::make_feature_class(u"parcels").p, testing::make_feature_class(u"roads").p};
    network->subsets = subsets.p;
    const children_list children = list_children(network);
    EXPECT_EQ(children.names, (std::vector<wide_string>{u"parcels", u"roads"}));
    EXPECT_EQ(children.type_names, (std::vector<std::string>{"FeatureClass", "FeatureClass"}));

    // A feature class has no children, and a null dataset gives empty lists.
    EXPECT_TRUE(list_children(testing::make_feature_class()).names.empty());
    EXPECT_TRUE(list_children(nullptr).type_names.empty());
}

} // namespace
} // namespace tess
