/*
 * Builds a named list describing a raster dataset: format, sensor and compression texts, then
 * extent, bands, pyramid settings, block size, function texts and mosaic rule. Each add_ helper
 * queries one interface on the dataset, returns without adding a key when the dataset lacks it,
 * and appends to the one shared builder. describe_raster_dataset calls them in turn and packs the
 * builder at the end.
 */
#include "raster/raster_description.h"

#include "datasets/dataset_description.h"
#include "lists/named_list.h"
#include "lists/variant_results.h"
#include "raster/mosaic_rule_description.h"
#include "raster/raster_description_parts.h"

#include "stelmar/dataset.h"
#include "stelmar/envelope.h"
#include "stelmar/geometry.h"
#include "stelmar/mosaic_dataset.h"
#include "winc/atl.h"

#include <array>

namespace tess {
namespace {

void add_extent(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComQIPtr<stelmar::geodataset> geodataset(dataset);
    if (!geodataset) return;
    CComPtr<stelmar::envelope> extent;
    // A failed extent call adds no key, but a null extent after S_OK adds the key with a null
    // value.
    if (geodataset->get_extent(&extent) != S_OK) return;
    CComVariant list;
    hold(list, extent ? extent_to_list(extent) : null_variant());
    list_add_variant(builder, u"extent", &list);
}

// Without a band collection the dataset is its own single band.
void add_bands(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComVariant list;
    if (CComQIPtr<stelmar::raster_band_collection> bands(dataset); bands) {
        hold(list, describe_bands(bands, band_flags{}));
    } else {
        CComQIPtr<stelmar::raster_props> properties(dataset);
        CComVariant band;
        hold(band, describe_band(properties, band_flags{}));
        named_list_builder single;
        // The single entry is keyed "Band_1", so the band list has a name even without a band
        // collection.
        list_add_variant(single, u"Band_1", &band);
        hold(list, detach_and_pack(single));
    }
    list_add_variant(builder, u"bands", &list);
}

void add_pyramid(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComQIPtr<stelmar::raster_pyramids> pyramids(dataset);
    if (!pyramids) return;
    VARIANT_BOOL present = VARIANT_FALSE;
    pyramids->get_present(&present);
    // No pyramid key at all when the dataset reports no pyramids.
    if (present == VARIANT_FALSE) return;
    CComPtr<stelmar::point> minimum;
    pyramids->get_minimum_size(&minimum);
    double x = 0;
    double y = 0;
    // Without a minimum-size point, both sizes are given as 0.
    if (minimum) {
        minimum->get_x(&x);
        minimum->get_y(&y);
    }
    LONG level = 0;
    LONG resampling = 0;
    pyramids->get_levels(&level);
    pyramids->get_resampling(&resampling);
    static constexpr std::array<const char16_t*, 4> keys = {u"minimum_size_x", u"minimum_size_y", u"level",
                                                            u"resample_type"};
    // Value-initialised so every VARIANT starts empty before its vt and value are set.
    std::array<VARIANT, 4> values{};
    values[0].vt = VT_R8, values[0].dblVal = x;
    values[1].vt = VT_R8, values[1].dblVal = y;
    values[2].vt = VT_I4, values[2].lVal = level;
    values[3].vt = VT_I4, values[3].lVal = resampling;
    CComVariant list;
    hold(list, make_named_list(keys, values));
    list_add_variant(builder, u"pyramid", &list);
}

void add_block_size(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComQIPtr<stelmar::raster_blocks> blocks(dataset);
    if (!blocks) return;
    LONG width = 0;
    LONG height = 0;
    blocks->get_block_width(&width);
    blocks->get_block_height(&height);
    // The two LONG block dimensions are packed into a width-then-height pair.
    const std::array<int32_t, 2> size = {width, height};
    list_add_block_size(builder, size);
}

void add_function(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComQIPtr<stelmar::function_raster_dataset> function_dataset(dataset);
    if (!function_dataset) return;
    CComPtr<stelmar::raster_function> function;
    function_dataset->get_function(&function);
    // A function dataset without a function adds no function texts.
    if (function) add_function_texts(builder, function);
}

void add_mosaic_rule(named_list_builder& builder, stelmar::raster_dataset* dataset)
{
    CComQIPtr<stelmar::mosaic_dataset> mosaic(dataset);
    if (!mosaic) return;
    CComPtr<stelmar::mosaic_rule> rule;
    mosaic->get_mosaic_rule(&rule);
    if (!rule) return;
    CComVariant list;
    hold(list, describe_mosaic_rule(rule));
    list_add_variant(builder, u"mosaic", &list);
}

} // namespace

VARIANT describe_raster_dataset(stelmar::raster_dataset* dataset)
{
    // A null dataset gives a null variant and not an empty list.
    if (!dataset) return null_variant();
    named_list_builder builder;
    CComBSTR format;
    CComBSTR sensor;
    CComBSTR compression;
    dataset->get_format(&format);
    dataset->get_sensor_type(&sensor);
    dataset->get_compression_type(&compression);
    // Format and compression are always added, even if the calls to get them fail; sensor_type is
    // added only when a sensor text was returned.
    list_add_bstr(builder, u"format", format.Detach());
    if (sensor) list_add_bstr(builder, u"sensor_type", sensor.Detach());
    list_add_bstr(builder, u"compression_type", compression.Detach());
    add_extent(builder, dataset);
    add_bands(builder, dataset);
    add_pyramid(builder, dataset);
    add_block_size(builder, dataset);
    add_function(builder, dataset);
    add_mosaic_rule(builder, dataset);
    return detach_and_pack(builder);
}

} // namespace tess
