// The data behind layers: raster datasets of raster and image layers, the
// feature class a feature layer shows, and the table of either.
#include "datasets/layer_data.h"

#include "dataset_doubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

using testing::fake_dataset;
using testing::fake_layer;
using testing::fake_raster;
using testing::make;

// Builds a fake dataset with type code 12, which the type-name table names "RasterDataset". It
// answers queries only for the dataset, geodataset and raster_dataset interfaces, so a query for
// anything else, such as feature_class or table, fails.
testing::fake_ptr<testing::fake_dataset> make_raster_dataset()
{
    testing::fake_ptr<testing::fake_dataset> raster = make<fake_dataset>(12, u"dem.tif");
    raster->answer_only<stelmar::dataset, stelmar::geodataset, stelmar::raster_dataset>();
    return raster;
}

TEST(layer_raster, a_raster_layer_gives_the_raster_dataset_of_its_data)
{
    // A layer that answers the raster_layer interface. It has no image_layer, so layer_raster has
    // to take the route through the layer's data getter.
    testing::fake_ptr<testing::fake_dataset> dem = make_raster_dataset();
    testing::fake_ptr<testing::fake_layer> layer = make<fake_layer>();
    layer->answer_only<stelmar::layer, stelmar::raster_layer>();
    CComPtr<stelmar::raster_dataset> found;
    // found must stay null after a failure, which the next check confirms.
    EXPECT_FALSE(layer_raster(layer, found)) << "a layer whose data getter gives nothing";
    EXPECT_EQ(found, nullptr);

    // Something comes back from the data getter, but it has no raster_dataset interface, so the
    // query fails and the call still returns false.
    layer->raster_data = testing::make_table(); // data without the raster-dataset interface
    EXPECT_FALSE(layer_raster(layer, found));
    layer->raster_data = dem;
    EXPECT_TRUE(layer_raster(layer, found));
    // dem.p points to the fake class. The static_cast moves it to the raster_dataset base, so the
    // check compares the same interface pointer that layer_raster gave out.
    EXPECT_EQ(found.p, static_cast<stelmar::raster_dataset*>(dem.p));
    found.Release();
    layer.Release();
    // Once the found pointer and the layer are released, only dem holds a reference. That shows
    // layer_raster left no extra reference behind on either path.
    EXPECT_EQ(dem->refs(), 1u);
}

TEST(layer_raster, an_image_layer_goes_through_its_raster_to_the_dataset)
{
    testing::fake_ptr<testing::fake_dataset> image = make_raster_dataset();
    testing::fake_ptr<testing::fake_raster> raster = make<fake_raster>();
    testing::fake_ptr<testing::fake_layer> layer = make<fake_layer>();
    // An image layer has to go from layer to raster, and from the raster's colour-map access to
    // its dataset. Each link is broken in turn below.
    layer->answer_only<stelmar::layer, stelmar::image_layer>();
    CComPtr<stelmar::raster_dataset> found;
    EXPECT_FALSE(layer_raster(layer, found)) << "no raster";

    // The table fake lacks the interface the raster must answer, so the chain stops at its first
    // step.
    layer->raster = testing::make_table(); // a raster without colour-map access
    EXPECT_FALSE(layer_raster(layer, found));
    layer->raster = raster.p;
    // The raster answers the right interface but its dataset getter gives nothing.
    EXPECT_FALSE(layer_raster(layer, found)) << "no dataset behind the raster";
    raster->dataset = image;
    // Only S_OK counts. S_FALSE fails the call even though a non-null dataset comes back with it.
    raster->answer = S_FALSE; // an object, but not plainly given
    EXPECT_FALSE(layer_raster(layer, found));
    raster->answer = S_OK;
    EXPECT_TRUE(layer_raster(layer, found));
    EXPECT_EQ(found.p, static_cast<stelmar::raster_dataset*>(image.p));

    found.Release();
    // A feature class is no layer at all. A null layer is refused with false instead of being
    // dereferenced.
    EXPECT_FALSE(layer_raster(testing::make_feature_class(), found));
    EXPECT_FALSE(layer_raster(nullptr, found));
}

TEST(layer_table, prefers_what_the_display_draws_over_the_layers_own_feature_class)
{
    testing::fake_ptr<testing::fake_dataset> own = testing::make_feature_class(u"own");
    testing::fake_ptr<testing::fake_dataset> drawn = testing::make_feature_class(u"drawn");
    testing::fake_ptr<testing::fake_layer> layer = testing::make_feature_layer(own);
    CComPtr<stelmar::feature_class> found;
    // With no display set, the layer's own feature class is the answer.
    EXPECT_TRUE(layer_table(layer, std::addressof(found))) << "no display: the layer's own";
    EXPECT_EQ(found.p, static_cast<stelmar::feature_class*>(own.p));
    found.Release();

    testing::fake_ptr<testing::fake_display> display = make<testing::fake_display>();
    layer->display = display.p;
    EXPECT_TRUE(layer_table(layer, std::addressof(found))) << "a display that draws nothing";
    EXPECT_EQ(found.p, static_cast<stelmar::feature_class*>(own.p));
    found.Release();
    // The display draws something, but it is no feature class, so the call falls back to the
    // layer's own feature class.
    display->data = testing::make_table(); // drawing a plain table
    EXPECT_TRUE(layer_table(layer, std::addressof(found)));
    EXPECT_EQ(found.p, static_cast<stelmar::feature_class*>(own.p));
    found.Release();
    // A drawn feature class replaces the layer's own.
    display->data = drawn;
    EXPECT_TRUE(layer_table(layer, std::addressof(found)));
    EXPECT_EQ(found.p, static_cast<stelmar::feature_class*>(drawn.p));
    found.Release();

    layer->feature_class.Release();
    display->data.Release();
    // With no own class and nothing drawn, the one-argument form returns false. That form hands
    // nothing out.
    EXPECT_FALSE(layer_table(layer)) << "a broken layer";
    // A feature class passed in directly counts as its own table. A plain table does not.
    EXPECT_TRUE(layer_table(own));
    EXPECT_FALSE(layer_table(testing::make_table()));
    EXPECT_FALSE(layer_table(nullptr));
}

TEST(table_behind, the_feature_class_found_wins_even_without_its_table)
{
    testing::fake_ptr<testing::fake_dataset> odd = testing::make_feature_class();
    // The feature class answers no table interface. table_behind still reports success, because
    // finding the feature class settles it, and the table it gives out stays null.
    odd->answer_only<stelmar::dataset, stelmar::feature_class>();
    CComPtr<stelmar::table> table;
    EXPECT_TRUE(table_behind(testing::make_feature_layer(odd), std::addressof(table)));
    EXPECT_EQ(table, nullptr);

    testing::fake_ptr<testing::fake_dataset> owners = testing::make_table();
    // A plain table gives itself as the table behind it.
    EXPECT_TRUE(table_behind(owners, std::addressof(table)));
    EXPECT_EQ(table.p, static_cast<stelmar::table*>(owners.p));
    // A raster dataset gives neither a feature class nor a table.
    EXPECT_FALSE(table_behind(make_raster_dataset()));
}

} // namespace
} // namespace tess
