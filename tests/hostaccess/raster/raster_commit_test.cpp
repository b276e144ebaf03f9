// commit over host doubles: the colour map goes to the dataset once per
// change, and only the exact option words build statistics or pyramids.
#include "raster/host_raster_object.h"

#include "raster_doubles.h"

#include "dataset_object.h"

#include "stelmar/colormap_access.h"
#include "stelmar/raster_dataset.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using testing::make;

// Answers every query with a fixed value; it counts put_colormap calls and records each skip value
// passed to compute_statistics.
class fake_commit_dataset final
    : public testing::fake_com<stelmar::dataset, stelmar::raster_dataset, stelmar::raster_dataset_colormap,
                               stelmar::raster_statistics> {
public:
    HRESULT get_type(LONG* type) override { return *type = 12, S_OK; }
    HRESULT get_name(BSTR* name) override { return *name = testing::copy_bstr(u"r.tif"), S_OK; }
    HRESULT get_can_delete(VARIANT_BOOL* flag) override { return *flag = VARIANT_FALSE, S_OK; }
    HRESULT delete_dataset() override { return E_NOTIMPL; }
    HRESULT get_property_set(stelmar::property_set** set) override { return *set = nullptr, S_FALSE; }
    HRESULT create_raster(stelmar::raster** made) override { return *made = nullptr, E_NOTIMPL; }
    HRESULT get_format(BSTR* text) override { return *text = nullptr, E_NOTIMPL; }
    HRESULT get_sensor_type(BSTR* text) override { return *text = nullptr, E_NOTIMPL; }
    HRESULT get_compression_type(BSTR* text) override { return *text = nullptr, E_NOTIMPL; }
    HRESULT put_colormap(stelmar::colormap*) override { return ++colour_maps, S_OK; }
    HRESULT compute_statistics(LONG skip) override { return statistics.push_back(skip), S_OK; }

    int colour_maps = 0;
    std::vector<LONG> statistics;
};

class fake_colormap final : public testing::fake_com<stelmar::colormap> {
public:
    HRESULT get_colors(VARIANT* colors) override { return VariantInit(colors), S_OK; }
    HRESULT put_colors(VARIANT) override { return S_OK; }
};

// Hands out the commit dataset and the colormap. The two get_raster_dataset overloads come from
// different interfaces, and only the typed one yields the dataset.
class fake_committed_raster final
    : public testing::fake_com<stelmar::raster, stelmar::raster_lineage, stelmar::colormap_access> {
public:
    HRESULT get_resampling(LONG* code) override { return *code = 0, S_OK; }
    HRESULT put_resampling(LONG) override { return S_OK; }
    HRESULT create_pixel_block(stelmar::point*, stelmar::pixel_block** block) override
    {
        return *block = nullptr, E_NOTIMPL;
    }
    HRESULT read(stelmar::point*, stelmar::pixel_block*) override { return E_NOTIMPL; }
    HRESULT clone(IUnknown** copy) override { return *copy = nullptr, E_NOTIMPL; }
    HRESULT get_raster_dataset(stelmar::raster_dataset** out) override
    {
        return testing::give<stelmar::raster_dataset>(dataset, out);
    }
    HRESULT get_raster_dataset(IUnknown** out) override { return *out = nullptr, S_FALSE; }
    HRESULT get_colormap(stelmar::colormap** out) override { return testing::give<stelmar::colormap>(colors, out); }
    HRESULT put_colormap(stelmar::colormap*) override { return S_OK; }
    HRESULT get_attribute_table(stelmar::table** out) override { return *out = nullptr, S_FALSE; }

    testing::fake_ptr<fake_commit_dataset> dataset = make<fake_commit_dataset>();
    testing::fake_ptr<fake_colormap> colors = make<fake_colormap>();
};

TEST(raster_commit, the_colour_map_goes_once_per_change_and_options_are_exact)
{
    auto host = make<fake_committed_raster>();
    testing::raster_holder raster(new host_raster_object);
    raster->raster = host;
    // modified is set only before the first commit; each commit clears it, so later passes test
    // whether options still act without a change.
    raster->modified = true;
    // Every option is tried, including an empty one, case and trailing-space variants, and a
    // pyramid request.
    const char* options[] = {"", "Build-Stats", "build-stats ", "build-pyramid", "build-stats"};
    for (const char* option : options) {
        dataset_object* committed = raster->commit(option);
        ASSERT_NE(committed, nullptr) << option; // also without a pyramid interface
        committed->destroy(1);
        EXPECT_FALSE(raster->modified);
    }
    // The colour map is put only on the first pass, when the raster was modified.
    EXPECT_EQ(host->dataset->colour_maps, 1);
    // Only the exact "build-stats" computes statistics, once with skip 0, even though it comes
    // after modified was cleared.
    EXPECT_EQ(host->dataset->statistics, std::vector<LONG>{0});

    testing::raster_holder empty(new host_raster_object);
    // A raster object with no host raster commits to nothing.
    EXPECT_EQ(empty->commit(""), nullptr);
}

} // namespace
} // namespace tess
