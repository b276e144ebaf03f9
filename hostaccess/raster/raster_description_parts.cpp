/*
 * Builds the two pieces that the raster and raster-dataset descriptions share: a "raster_function"
 * entry holding two texts, and a named list with one band description per band. describe_bands
 * walks the collection by index. It passes each band's raster_props to describe_band with the
 * caller's flags.
 */
#include "raster/raster_description_parts.h"

#include "lists/variant_results.h"

#include "stelmar/raster.h"
#include "winc/atl.h"

#include <array>

namespace tess {

void add_function_texts(named_list_builder& builder, stelmar::raster_function* function)
{
    CComBSTR name;
    CComBSTR description;
    function->get_name(&name);
    function->get_description(&description);
    // Detach empties both CComBSTRs, so their destructors no longer free the strings now held in
    // the array. A text that get_name or get_description did not set stays a null BSTR.
    std::array<BSTR, 2> texts = {name.Detach(), description.Detach()};
    list_add_strings(builder, u"raster_function", texts);
}

VARIANT describe_bands(stelmar::raster_band_collection* bands, band_flags flags)
{
    LONG count = 0;
    bands->get_count(&count);
    named_list_builder builder;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::raster_band> band;
        bands->get_item(i, &band);
        CComVariant description;
        // Skipping the band keeps its slot, so the entry positions still line up with the
        // collection's indices.
        if (!band) {
            hold(description, null_variant());
            list_add_variant(builder, u"", &description);
            continue;
        }
        CComBSTR name;
        band->get_name(&name);
        CComQIPtr<stelmar::raster_props> properties(band.p);
        hold(description, describe_band(properties, flags));
        list_add_variant(builder, name.m_str, &description);
    }
    return detach_and_pack(builder);
}

} // namespace tess
