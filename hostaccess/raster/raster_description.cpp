/*
 * Builds a named list describing a raster: its size, nodata, extent, pixel and resampling types,
 * cell size, colormap, any function's texts and mosaic rule, and its bands. cell_size_of reads a
 * cell size from raster properties. shows_resampling compares the raster's cell size with that of
 * its first band to set show_resample_type.
 */
#include "raster/raster_description.h"

#include "datasets/dataset_description.h"
#include "lists/named_list.h"
#include "lists/variant_results.h"
#include "raster/mosaic_rule_description.h"
#include "raster/raster_description_parts.h"

#include "stelmar/envelope.h"
#include "stelmar/geometry.h"
#include "winc/atl.h"

#include <array>
#include <optional>
#include <utility>

namespace tess {
namespace {

std::optional<std::pair<double, double>> cell_size_of(stelmar::raster_props* properties)
{
    CComPtr<stelmar::point> size;
    properties->get_cell_size(&size);
    // No cell-size point gives nullopt; a failed get_x or get_y leaves that side 0.
    if (!size) return std::nullopt;
    double x = 0;
    double y = 0;
    size->get_x(&x);
    size->get_y(&y);
    return std::pair{x, y};
}

// Whether the first band's cells differ from the raster's (exactly; NaN
// differs from everything), so that the raster resamples. Without a first
// band to compare with, it may.
bool shows_resampling(stelmar::raster* raster, std::pair<double, double> cell_size)
{
    CComQIPtr<stelmar::raster_band_collection> bands(raster);
    // With no band collection or no readable first band, resampling is taken to show.
    if (!bands) return true;
    CComPtr<stelmar::raster_band> first;
    bands->get_item(0, &first);
    CComQIPtr<stelmar::raster_props> band_properties(first.p);
    if (!band_properties) return true;
    const auto band_size = cell_size_of(band_properties);
    // A raster with cells of 10 by 10 over a band with cells of 5 by 5 gives true; equal sizes
    // give false.
    return !band_size || band_size->first != cell_size.first || band_size->second != cell_size.second;
}

void add_raster_colormap(named_list_builder& builder, stelmar::raster* raster)
{
    CComQIPtr<stelmar::colormap_access> access(raster);
    if (!access) return;
    CComPtr<stelmar::colormap> colors;
    access->get_colormap(&colors);
    if (!colors) return;
    CComVariant texts;
    hold(texts, colormap_to_hex(colors));
    // A VT_NULL result from colormap_to_hex adds no colormap key.
    if (texts.vt != VT_NULL) list_add_variant(builder, u"colormap", &texts);
}

} // namespace

VARIANT describe_raster(stelmar::raster* raster, stelmar::raster_function* function)
{
    // Null input, or a raster without properties, gives a null variant.
    if (!raster) return null_variant();
    CComQIPtr<stelmar::raster_props> properties(raster);
    if (!properties) return null_variant();

    named_list_builder builder;
    LONG rows = 0;
    LONG columns = 0;
    properties->get_height(&rows);
    properties->get_width(&columns);
    list_add_int(builder, u"nrow", rows);
    list_add_int(builder, u"ncol", columns);
    CComVariant nodata;
    properties->get_nodata(&nodata);
    // Nodata is listed only when it holds a value.
    if (nodata.vt != VT_EMPTY && nodata.vt != VT_NULL) list_add_variant(builder, u"nodata", &nodata);
    CComPtr<stelmar::envelope> extent;
    properties->get_extent(&extent);
    if (extent) {
        CComVariant list;
        hold(list, extent_to_list(extent));
        list_add_variant(builder, u"extent", &list);
    }
    LONG pixel_type = 0;
    LONG resampling = 0;
    properties->get_pixel_type(&pixel_type);
    raster->get_resampling(&resampling);
    list_add_int(builder, u"pixel_type", pixel_type);
    list_add_int(builder, u"resample_type", resampling);

    // Stays true when the raster gives no cell size, so there is nothing to compare.
    bool show_resample_type = true;
    if (const auto cell_size = cell_size_of(properties)) {
        const std::array<double, 2> pair = {cell_size->first, cell_size->second};
        list_add_cellsize(builder, pair);
        show_resample_type = shows_resampling(raster, *cell_size);
    }
    list_add_bool(builder, u"show_resample_type", show_resample_type);
    add_raster_colormap(builder, raster);

    if (function) {
        add_function_texts(builder, function);
        // The mosaic rule is queried on the function object itself, and is added only when it
        // exposes that interface.
        if (CComQIPtr<stelmar::mosaic_rule> rule(function); rule) {
            CComVariant mosaic;
            hold(mosaic, describe_mosaic_rule(rule));
            list_add_variant(builder, u"mosaic", &mosaic);
        }
    }
    if (CComQIPtr<stelmar::raster_band_collection> bands(raster); bands) {
        CComVariant list;
        // band_flags::both() is passed here, whereas the dataset description passes default flags.
        hold(list, describe_bands(bands, band_flags::both()));
        list_add_variant(builder, u"bands", &list);
    }
    return detach_and_pack(builder);
}

} // namespace tess
