// The dataset object: which dataset it finds behind what was opened, and
// each of its operations over doubles, including the results that real data
// never gives and what its boundary makes of exceptions.
#include "entry/error_channel.h"
#include "datasets/host_dataset_object.h"

#include "dataset_doubles.h"
#include "named_list_reading.h"

#include "winc/testing.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

using testing::entries_of;
using testing::fake_dataset;
using testing::fake_layer;
using testing::list_entries;
using testing::make;

// The object as the R side holds it: destroyed with flag 1.
struct object_ptr {
    // wrap_dataset can return null, for example for a null argument, so the destructor calls
    // destroy only when there is an object.
    explicit object_ptr(IUnknown* opened) : object(wrap_dataset(opened)) {}
    ~object_ptr()
    {
        if (object) object->destroy(1);
    }
    dataset_object* operator->() const { return object; }
    dataset_object* object;
};

// Attach takes the VARIANT's contents without copying and empties the argument, so the holder
// frees what the operation allocated.
CComVariant held(VARIANT value)
{
    CComVariant holder;
    holder.Attach(&value);
    return holder;
}

// Codes 40, -1 and 0 give "<ERROR>", while 25, 32 and 33 give "--". A failing type query also
// gives "<ERROR>", not null.
TEST(dataset_object, type_names_of_codes_the_host_never_gives)
{
    const struct {
        LONG code;
        const char* name;
    } cases[] = {{40, "<ERROR>"}, {-1, "<ERROR>"}, {25, "--"}, {32, "--"}, {33, "--"}, {0, "<ERROR>"}, {39, "ParcelDataset"}};
    for (const auto& c : cases) {
        testing::fake_ptr<testing::fake_dataset> dataset = make<fake_dataset>(c.code);
        EXPECT_STREQ(object_ptr(dataset)->type_name(), c.name) << c.code;
    }
    testing::fake_ptr<testing::fake_dataset> failing = make<fake_dataset>(5);
    failing->type_answer = E_FAIL;
    EXPECT_STREQ(object_ptr(failing)->type_name(), "<ERROR>");
    EXPECT_EQ(wrap_dataset(nullptr), nullptr);
}

// A layer with no reachable dataset interface answers each question with nothing. type_name is
// null rather than "<ERROR>", the VARIANT operations give VT_NULL, and the lists are empty.
TEST(dataset_object, a_layer_without_a_dataset_answers_every_question_with_nothing)
{
    // A raster layer whose raster dataset lacks the dataset interface.
    testing::fake_ptr<testing::fake_dataset> raster = make<fake_dataset>(12);
    raster->answer_only<stelmar::raster_dataset>();
    testing::fake_ptr<testing::fake_layer> layer = make<fake_layer>();
    layer->answer_only<stelmar::layer, stelmar::raster_layer>();
    layer->raster_data = raster;
    object_ptr object(layer);
    EXPECT_EQ(dataset_of(object.object), nullptr);
    EXPECT_EQ(object->type_name(), nullptr);
    EXPECT_FALSE(object->is_table());
    EXPECT_FALSE(object->is_feature_class());
    // Loops over the six VARIANT-returning operations through pointers to members, so each is
    // checked the same way.
    for (VARIANT (dataset_object::*operation)() : {&dataset_object::props, &dataset_object::metadata,
                                                     &dataset_object::shape_info, &dataset_object::sr,
                                                     &dataset_object::extent, &dataset_object::fields})
        EXPECT_EQ(held((object.object->*operation)()).vt, VT_NULL);
    EXPECT_TRUE(object->children().names.empty());
    EXPECT_TRUE(object->select({u"a"}, u"", false, {}, false, 0).empty());
}

TEST(dataset_object, an_object_that_answers_no_dataset_interface_holds_none)
{
    testing::fake_ptr<testing::fake_layer> layer = make<fake_layer>();
    // With no raster data set, the layer yields no dataset at all, so type_name is null.
    layer->answer_only<stelmar::layer, stelmar::raster_layer>(); // its data getter gives nothing
    EXPECT_EQ(object_ptr(layer)->type_name(), nullptr);
}

// A feature layer is kept as the opened object, but it is described through its feature class.
// Shape code 3 is named Polyline.
TEST(dataset_object, a_feature_layer_is_kept_as_opened_and_its_feature_class_described)
{
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    roads->shape_type = 3;
    testing::fake_ptr<testing::fake_layer> layer = testing::make_feature_layer(roads);
    {
        object_ptr object(layer);
        EXPECT_STREQ(object->type_name(), "FeatureClass");
        EXPECT_TRUE(object->is_feature_class());
        EXPECT_TRUE(object->is_table());
        EXPECT_EQ(static_cast<host_dataset_object*>(object.object)->opened(), static_cast<IUnknown*>(
                                                                                 static_cast<stelmar::layer*>(layer.p)));
        EXPECT_EQ(entries_of(held(object->shape_info())),
                  (list_entries{{"type", "text Polyline"}, {"hasZ", "bool 0"}, {"hasM", "bool 0"}}));
        EXPECT_TRUE(object->children().names.empty()) << "a layer has no children";
    }
    // Once the object is destroyed the layer has only the test's reference, and roads keeps the
    // test's and the layer's.
    EXPECT_EQ(layer->refs(), 1u);
    EXPECT_EQ(roads->refs(), 2u) << "the test's and the layer's";
}

// A raster layer stands for its raster dataset. That dataset is not a table, so is_table is false.
TEST(dataset_object, a_raster_or_image_layer_stands_for_its_raster_dataset)
{
    testing::fake_ptr<testing::fake_dataset> dem = make<fake_dataset>(12, u"dem.tif");
    dem->answer_only<stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset>();
    testing::fake_ptr<testing::fake_layer> layer = make<fake_layer>();
    layer->answer_only<stelmar::layer, stelmar::raster_layer>();
    layer->raster_data = dem;
    EXPECT_STREQ(object_ptr(layer)->type_name(), "RasterDataset");
    EXPECT_FALSE(object_ptr(layer)->is_table());
}

// A table is both the opened object and the dataset, so wrapping it adds two references to its
// count of 1.
TEST(dataset_object, destroy_gives_back_both_references)
{
    testing::fake_ptr<testing::fake_dataset> owners = testing::make_table();
    dataset_object* object = wrap_dataset(owners);
    EXPECT_EQ(owners->refs(), 3u) << "opened and dataset";
    // destroy(0) gives back both references and keeps the object, which then holds no dataset.
    // destroy(1) afterwards deletes it.
    object->destroy(0); // releases without deleting
    EXPECT_EQ(owners->refs(), 1u);
    EXPECT_EQ(object->type_name(), nullptr);
    object->destroy(1);
}

// Metadata needs both the metadata interface and a property set that answers S_OK; when either is
// missing the result is VT_NULL.
TEST(dataset_object, metadata_is_the_metadata_property_set_as_a_list)
{
    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    roads->answer_only<stelmar::dataset, stelmar::table, stelmar::feature_class, stelmar::geodataset,
                       stelmar::metadata>();
    object_ptr object(roads);
    EXPECT_EQ(held(object->metadata()).vt, VT_NULL) << "no metadata property set";

    testing::fake_ptr<testing::fake_property_set> items = make<testing::fake_property_set>();
    items->set_texts({{u"title", u"Roads"}, {u"abstract", u"All roads"}});
    roads->metadata_items = items.p;
    EXPECT_EQ(entries_of(held(object->metadata())),
              (list_entries{{"title", "text Roads"}, {"abstract", "text All roads"}}));
    items->answer = S_FALSE;
    EXPECT_EQ(held(object->metadata()).vt, VT_NULL);

    // Without the metadata interface there is none, whatever the set holds.
    items->answer = S_OK;
    roads->answer_only<stelmar::dataset, stelmar::table, stelmar::feature_class>();
    EXPECT_EQ(held(object->metadata()).vt, VT_NULL);
}

// The extent comes from a geodataset's extent envelope, or from the dataset itself when it answers
// the envelope interface. A plain table has none.
TEST(dataset_object, extent_of_an_envelope_a_geodataset_or_a_plain_table)
{
    testing::fake_ptr<testing::fake_dataset> envelope = make<fake_dataset>();
    envelope->answer_only<stelmar::envelope>();
    envelope->coords[0] = -1;
    envelope->coords[1] = -2;
    envelope->coords[2] = 3;
    envelope->coords[3] = 4;

    testing::fake_ptr<testing::fake_dataset> roads = testing::make_feature_class();
    // make_feature_class sets no extent, so the extent request fails and gives VT_NULL.
    EXPECT_EQ(held(object_ptr(roads)->extent()).vt, VT_NULL) << "a geodataset whose extent fails";
    roads->extent = envelope.p;
    const list_entries expected = {{"xmin", "real -1"}, {"ymin", "real -2"}, {"xmax", "real 3"}, {"ymax", "real 4"}};
    EXPECT_EQ(entries_of(held(object_ptr(roads)->extent())), expected);

    testing::fake_ptr<testing::fake_dataset> itself = make<fake_dataset>(12);
    itself->answer_only<stelmar::dataset, stelmar::envelope>();
    itself->coords[0] = -1;
    itself->coords[1] = -2;
    itself->coords[2] = 3;
    itself->coords[3] = 4;
    EXPECT_EQ(entries_of(held(object_ptr(itself)->extent())), expected);

    EXPECT_EQ(held(object_ptr(testing::make_table())->extent()).vt, VT_NULL);
}

TEST(dataset_object, sr_of_a_geodataset_with_and_without_a_reference)
{
    testing::fake_ptr<testing::fake_dataset> wells = testing::make_feature_class(u"wells");
    EXPECT_EQ(held(object_ptr(wells)->sr()).vt, VT_NULL);
    wells->reference = make<testing::fake_spatial_reference>(4326, u"GEOGCS[\"WGS 84\"]").p;
    EXPECT_EQ(entries_of(held(object_ptr(wells)->sr())),
              (list_entries{{"WKT", "text GEOGCS[\"WGS 84\"]"}, {"WKID", "int 4326"}}));
    // A table with a reference still gives VT_NULL, because only a geodataset's reference is read.
    testing::fake_ptr<testing::fake_dataset> owners = testing::make_table();
    owners->reference = wells->reference;
    EXPECT_EQ(held(object_ptr(owners)->sr()).vt, VT_NULL) << "a table is no geodataset";
}

// A mosaic dataset takes its fields and shape from its catalog, dropping the raster field (code
// 9). With no catalog, both give VT_NULL.
TEST(dataset_object, a_mosaic_dataset_describes_its_catalog_without_its_raster_fields)
{
    testing::fake_ptr<testing::fake_dataset> catalog = testing::make_feature_class(u"catalog");
    catalog->shape_type = 4;
    testing::fake_ptr<testing::fake_fields> fields = make<testing::fake_fields>();
    fields->add(u"OBJECTID", 6);
    fields->add(u"Shape", 7);
    fields->add(u"Raster", 9);
    fields->add(u"Name", 4);
    catalog->fields = fields.p;
    testing::fake_ptr<testing::fake_dataset> mosaic = make<fake_dataset>(29, u"mosaic");
    mosaic->answer_only<stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset, stelmar::mosaic_dataset>();
    object_ptr object(mosaic);
    EXPECT_EQ(held(object->fields()).vt, VT_NULL) << "no catalog";
    EXPECT_EQ(held(object->shape_info()).vt, VT_NULL);

    mosaic->catalog = catalog.p;
    EXPECT_STREQ(object->type_name(), "MosaicDataset");
    EXPECT_EQ(entries_of(held(object->fields())),
              (list_entries{{"OBJECTID", "text OID"}, {"Shape", "text Geometry"}, {"Name", "text String"}}));
    EXPECT_EQ(entries_of(held(object->shape_info())),
              (list_entries{{"type", "text Polygon"}, {"hasZ", "bool 0"}, {"hasM", "bool 0"}}));
    EXPECT_FALSE(object->is_table());
}

// Double values are refused by the property description. The dataset object catches the failure,
// returns VT_NULL, and writes the failure's code to the error text.
TEST(dataset_object, a_failure_inside_an_operation_gives_its_empty_result_and_a_text)
{
    testing::fake_ptr<testing::fake_dataset> owners = testing::make_table();
    testing::fake_ptr<testing::fake_property_set> properties = make<testing::fake_property_set>();
    CComSafeArray<BSTR> names(1);
    names.GetAt(0) = SysAllocString(u"rows");
    CComSafeArray<double> numbers(1);
    properties->set_arrays(names.Detach(), VT_BSTR, numbers.Detach(), VT_R8);
    owners->properties = properties.p;
    object_ptr object(owners);
    EXPECT_EQ(held(object->props()).vt, VT_NULL);
    EXPECT_EQ(com_error_text(), u"error 0x80070057");

    // Out of memory: even the text may not be made, but the result is empty.
    testing::fake_ptr<testing::fake_fields> fields = make<testing::fake_fields>();
    fields->add(u"OBJECTID", 6);
    owners->fields = fields.p;
    // With every allocation failing, fields still returns VT_NULL instead of throwing, even if no
    // error text can be made.
    winc_fail_allocations_after(0);
    const VARIANT described = object->fields();
    winc_fail_allocations_after(-1);
    EXPECT_EQ(described.vt, VT_NULL);
    // Once allocations work again the same call succeeds, so the failed call left nothing behind.
    EXPECT_EQ(entries_of(held(object->fields())), (list_entries{{"OBJECTID", "text OID"}}));
}

} // namespace
} // namespace tess
