/*
 * Builds the named-list description of one raster band. describe_band reads size, NoData and pixel
 * type from any raster_props. When the same object is also a raster_band, it adds the name and
 * representation text, and then the statistics and colour map unless the flags skip them.
 * Statistics go through read_band_statistics and the colour map through colormap_to_hex, and each
 * optional part is added only when its reader gives something back.
 */
#include "raster/band_description.h"

#include "lists/named_list.h"
#include "lists/variant_results.h"
#include "raster/raster_description.h"

#include "stelmar/colormap_access.h"
#include "stelmar/raster_band.h"
#include "winc/atl.h"

#include <string>

namespace tess {
namespace {

void add_statistics(named_list_builder& builder, stelmar::raster_band* band)
{
    CComPtr<stelmar::band_statistics> statistics;
    band->get_statistics(&statistics);
    band_statistics_values values;
    // An absent or invalid statistics object adds no keys at all, rather than a set of NaN
    // entries.
    if (!read_band_statistics(statistics, values)) return;
    list_add_double(builder, u"min", values.minimum);
    list_add_double(builder, u"max", values.maximum);
    list_add_double(builder, u"mean", values.mean);
    list_add_double(builder, u"median", values.median);
    list_add_double(builder, u"stddev", values.standard_deviation);
    list_add_int(builder, u"skip_x", values.skip_x);
    list_add_int(builder, u"skip_y", values.skip_y);
}

void add_colormap(named_list_builder& builder, stelmar::raster_band* band)
{
    CComPtr<stelmar::colormap> colors;
    band->get_colormap(&colors);
    CComVariant texts;
    // colormap_to_hex gives VT_NULL when there is no map or the host returns no array, and then
    // the key is left out; a malformed map throws through here instead.
    hold(texts, colormap_to_hex(colors));
    if (texts.vt != VT_NULL) list_add_variant(builder, u"colormap", &texts);
}

} // namespace

std::u16string band_representation_name(int32_t code)
{
    // Negative and too-large codes both fall through to decimal text: 1 gives ATHEMATIC, 7 gives
    // "7", and -1 gives "-1".
    if (code >= 0 && std::size_t(code) < band_representation_names.size())
        return std::u16string(band_representation_names[std::size_t(code)]);
    const std::string digits = std::to_string(code);
    return std::u16string(digits.begin(), digits.end());
}

VARIANT describe_band(stelmar::raster_props* properties, band_flags flags)
{
    if (!properties) return null_variant();
    LONG columns = 0;
    LONG rows = 0;
    LONG pixel_type = 0;
    properties->get_width(&columns);
    properties->get_height(&rows);
    named_list_builder builder;
    list_add_int(builder, u"ncol", columns);
    list_add_int(builder, u"nrow", rows);
    CComVariant nodata;
    properties->get_nodata(&nodata);
    // VT_EMPTY means the host gave no NoData value, so the key is left out; any other type,
    // VT_NULL included, is listed as it is.
    if (nodata.vt != VT_EMPTY) list_add_variant(builder, u"nodata", &nodata);
    properties->get_pixel_type(&pixel_type);
    list_add_int(builder, u"pixel_type", pixel_type);

    // Plain raster properties stop here with only the size, NoData and pixel type keys; only a
    // band adds its name, representation and the optional parts.
    CComQIPtr<stelmar::raster_band> band(properties);
    if (!band) return detach_and_pack(builder);
    CComBSTR name;
    band->get_name(&name);
    // Detach gives up the CComBSTR's ownership of the text, so it is not freed when name leaves
    // scope.
    list_add_bstr(builder, u"name", name.Detach());
    LONG representation = 0;
    band->get_representation(&representation);
    list_add_string(builder, u"representation_type", band_representation_name(representation).c_str());

    VARIANT_BOOL has_colormap = VARIANT_FALSE;
    VARIANT_BOOL has_statistics = VARIANT_FALSE;
    band->get_has_colormap(&has_colormap);
    band->get_has_statistics(&has_statistics);
    // Each optional part needs both the host's flag and the caller's flags not skipping it;
    // band_flags::both() (bits 3) skips statistics and colour map together.
    if (has_statistics != VARIANT_FALSE && !flags.has(skip_statistics)) add_statistics(builder, band);
    if (has_colormap != VARIANT_FALSE && !flags.has(skip_colormap)) add_colormap(builder, band);
    return detach_and_pack(builder);
}

} // namespace tess
