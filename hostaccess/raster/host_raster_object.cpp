/*
 * Implements host_raster_object. init builds a new host raster from chosen bands of a raster
 * dataset, and the other methods read or change that raster for the R side. The raster, the
 * dataset's raster function (when there is one) and the pixel block are shared fields; destroy
 * releases them and, with flag bit 1, the object itself. Each public method runs its body through
 * guarded together with a fallback result of the method's type.
 */
#include "raster/host_raster_object.h"

#include "entry/boundary.h"
#include "entry/server_context.h"
#include "lists/variant_results.h"
#include "raster/raster_description.h"
#include "selection/read_cursor_columns.h"
#include "spatial_reference/spatial_reference.h"

#include "stelmar/class_ids.h"
#include "stelmar/colormap_access.h"
#include "stelmar/envelope.h"
#include "stelmar/fields.h"
#include "stelmar/query.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/table.h"

namespace tess {

void host_raster_object::keep_nodata(const VARIANT& value) noexcept
{
    // Reinitialising without VariantClear is enough here, because the field never holds anything
    // that needs freeing.
    VariantInit(&nodata_in);
    nodata_in.vt = value.vt;
    if (value.vt == VT_I4) nodata_in.lVal = value.lVal;
    else if (value.vt == VT_R8) nodata_in.dblVal = value.dblVal;
}

bool host_raster_object::init(stelmar::dataset* dataset, const std::vector<int32_t>& bands,
                              stelmar::spatial_reference* reference, int32_t rows, int32_t columns,
                              stelmar::envelope* envelope)
{
    CComQIPtr<stelmar::raster_dataset> raster_dataset(dataset);
    if (!raster_dataset) return false;
    // A function raster dataset also supplies its raster function, replacing any earlier one;
    // rasterinfo and the mosaic setters read it.
    if (CComQIPtr<stelmar::function_raster_dataset> function_dataset(dataset); function_dataset) {
        function_object.Release();
        function_dataset->get_function(&function_object);
    }
    CComPtr<stelmar::raster> made;
    if (FAILED(raster_dataset->create_raster(&made)) || !made) return false;

    CComQIPtr<stelmar::raster_band_collection> dataset_bands(dataset);
    CComQIPtr<stelmar::raster_band_collection> raster_bands(made.p);
    if (!dataset_bands || !raster_bands) return false;
    // Bands are appended in the order given. Any band that cannot be resolved makes init fail,
    // leaving a partly built object for the maker to destroy.
    for (const int32_t number : bands) {
        // Band numbers come from R unchecked: NA is the most negative int,
        // whose index would not fit in 32 bits.
        const int64_t index = int64_t{number} - 1;
        // R band 1 is host index 0, so band 0, negative bands and NA all stop here.
        if (index < 0) return false;
        CComPtr<stelmar::raster_band> band;
        if (FAILED(dataset_bands->get_item(LONG(index), &band)) || !band) return false;
        raster_bands->append(band);
        CComQIPtr<stelmar::raster_props> band_props(band.p);
        if (!band_props) return false;
        // A zero size asks for the band's own size; the first band fixes it and later bands leave
        // it alone.
        if (rows == 0) band_props->get_height(&rows);
        if (columns == 0) band_props->get_width(&columns);
    }

    CComQIPtr<stelmar::raster_props> props(made.p);
    if (!props) return false;
    // Without a reference, the raster keeps whatever spatial reference the host gives it.
    if (reference != nullptr) props->put_spatial_reference(reference);
    props->put_height(rows);
    props->put_width(columns);
    CComPtr<stelmar::envelope> extent(envelope);
    // A null envelope falls back to the whole dataset's extent, which requires the dataset to be a
    // geodataset.
    if (!extent) {
        CComQIPtr<stelmar::geodataset> geodataset(dataset);
        if (!geodataset) return false;
        geodataset->get_extent(&extent);
    }
    props->put_extent(extent);
    // raster is set only at the very end, so a failed init leaves the field empty.
    raster = made;
    return true;
}

void host_raster_object::destroy(unsigned flags) noexcept
{
    function_object.Release();
    block.Release();
    raster.Release();
    // Bit 1 deletes the object, as raster_object_deleter asks; without it, only the COM references
    // are dropped.
    if (flags & 1u) delete this;
}

VARIANT host_raster_object::sr() noexcept
{
    return guarded(null_variant(), [&] {
        CComQIPtr<stelmar::raster_props> props(raster.p);
        if (!props) return null_variant();
        spatial_reference_ptr reference;
        props->get_spatial_reference(&reference);
        return spatial_reference_to_list(reference);
    });
}

VARIANT host_raster_object::rasterinfo() noexcept
{
    return guarded(null_variant(), [&] { return describe_raster(raster, function_object); });
}

std::vector<column_record*> host_raster_object::attribute_table() noexcept
{
    // Gives no columns when the raster has no attribute table or any step fails. Otherwise it
    // reads the table through a cursor over the fields whose names could be read.
    return guarded(std::vector<column_record*>(), [&]() -> std::vector<column_record*> {
        CComQIPtr<stelmar::colormap_access> access(raster.p);
        if (!access) return {};
        CComPtr<stelmar::table> table;
        if (FAILED(access->get_attribute_table(&table)) || !table) return {};
        CComPtr<stelmar::fields> fields;
        if (FAILED(table->get_fields(&fields)) || !fields) return {};
        LONG count = 0;
        fields->get_field_count(&count);
        std::vector<wide_string> names;
        for (LONG i = 0; i < count; ++i) {
            CComPtr<stelmar::field> field;
            // A field whose name cannot be read is skipped rather than failing the whole table.
            if (FAILED(fields->get_field(i, &field)) || !field) continue;
            CComBSTR name;
            if (field->get_name(&name) != S_OK || !name) continue;
            names.emplace_back(name.m_str, name.Length());
        }
        if (names.empty()) return {};
        CComPtr<stelmar::query_filter> filter;
        // A new query filter is created on every call; if creation fails, no columns are returned.
        if (FAILED(filter.CoCreateInstance(stelmar::clsid::query_filter, nullptr, any_server_context)) || !filter) return {};
        CComPtr<stelmar::cursor> rows;
        if (table->search(filter, VARIANT_TRUE, &rows) != S_OK || !rows) return {};
        return read_cursor_columns(rows, names, sr_spec{}, false, 0);
    });
}

bool host_raster_object::set_sr(const sr_spec& spec) noexcept
{
    return guarded(false, [&] {
        CComQIPtr<stelmar::raster_props> props(raster.p);
        if (!props) return false;
        spatial_reference_ptr reference;
        if (!make_spatial_reference(spec, reference, true)) return false;
        // Only S_OK counts as success; S_FALSE from the host reports false.
        return props->put_spatial_reference(reference) == S_OK;
    });
}

raster_object* host_raster_object::clone() noexcept
{
    return guarded<raster_object*>(nullptr, [&] {
        // The copy is returned even when the raster cannot be cloned, with an empty raster field.
        // Its block, function and NoData are never copied.
        auto* copy = new host_raster_object;
        CComQIPtr<stelmar::raster_lineage> lineage(raster.p);
        CComPtr<IUnknown> made;
        if (lineage && SUCCEEDED(lineage->clone(&made)) && made) copy->raster = CComQIPtr<stelmar::raster>(made.p);
        return copy;
    });
}

} // namespace tess
