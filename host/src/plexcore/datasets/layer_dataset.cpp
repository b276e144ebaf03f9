/*
 * Implements the parts that table and feature-class objects share, each working on a layer_ref
 * that looks up its layer on every call. Deleting finds the layer's index in the store opened for
 * update; metadata, fields, spatial reference and extent read from the current layer and wrap the
 * results in host objects. metadata_items turns GDAL's KEY=VALUE lists into property sets.
 */
#include "datasets/layer_dataset.h"

#include "datasets/defined_srs.h"
#include "datasets/envelope_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/object_support.h"
#include "datasets/property_set_object.h"
#include "datasets/text_out.h"
#include "spatial_reference/spatial_reference_object.h"

#include <cpl_string.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

namespace host {

OGRLayer& layer_ref::layer() const
{
    OGRLayer* found = find();
    // The message names the dataset, so a caller holding an object over a deleted layer sees which
    // dataset is gone.
    if (found == nullptr) throw std::runtime_error("the dataset '" + name + "' no longer exists");
    return *found;
}

HRESULT layer_can_delete(const layer_ref& ref, VARIANT_BOOL* can_delete)
{
    if (can_delete == nullptr) return E_POINTER;
    const bool possible = ref.find() != nullptr && ref.store->can_delete_layers();
    return put_bool(possible, can_delete);
}

HRESULT layer_delete(const layer_ref& ref)
{
    // Called only for its throw, so a deleted layer fails before the store is switched to update
    // mode.
    ref.layer();
    if (!ref.store->writable())
        return report_failure(E_ACCESSDENIED, "cannot delete '" + ref.name + "': the store is read-only");
    GDALDataset& store = ref.store->for_update();
    // Found again: the store may just have been reopened for update.
    OGRLayer& layer = ref.layer();
    gdal_quiet quiet;
    // DeleteLayer takes an index, so the index is found by comparing layer pointers.
    for (int i = 0; i < store.GetLayerCount(); ++i) {
        if (store.GetLayer(i) != &layer) continue;
        if (store.DeleteLayer(i) != OGRERR_NONE)
            return report_failure(E_FAIL, quiet.message("cannot delete '" + ref.name + "'"));
        return S_OK;
    }
    // Reached when the layer is not in the store's layer list.
    return report_failure(E_FAIL, "cannot delete '" + ref.name + "'");
}

HRESULT metadata_items(char** list, stelmar::property_set** items)
{
    if (items == nullptr) return E_POINTER;
    *items = nullptr;
    property_list properties;
    // A null list is accepted and gives no properties.
    for (char** item = list; item != nullptr && *item != nullptr; ++item) {
        char* key = nullptr;
        const char* value = CPLParseNameValue(*item, &key);
        // Items without a key are skipped.
        if (key == nullptr) continue;
        // A null value becomes an empty string.
        CComVariant text(widen_lossy(value ? value : "").c_str());
        properties.emplace_back(widen_lossy(key), std::move(text));
        // The key was allocated by CPLParseNameValue and belongs to this code, so it is freed
        // after being copied.
        CPLFree(key);
    }
    if (properties.empty()) return S_FALSE;
    return make_property_set(std::move(properties), items);
}

HRESULT empty_properties(stelmar::property_set** properties)
{
    return make_property_set({}, properties);
}

bool layer_has_metadata(const layer_ref& ref)
{
    OGRLayer* layer = ref.find();
    // False for a deleted layer, with no throw.
    return layer != nullptr && CSLCount(layer->GetMetadata()) > 0;
}

HRESULT layer_metadata(const layer_ref& ref, stelmar::property_set** items)
{
    return metadata_items(ref.layer().GetMetadata(), items);
}

HRESULT layer_fields(const layer_ref& ref, stelmar::fields** collection)
{
    if (collection == nullptr) return E_POINTER;
    return make_fields(read_field_records(*ref.store, ref.layer()), collection);
}

HRESULT layer_spatial_reference(const layer_ref& ref, stelmar::spatial_reference** reference)
{
    if (reference == nullptr) return E_POINTER;
    *reference = nullptr;
    const OGRSpatialReference* srs = defined_srs(ref.layer().GetSpatialRef());
    if (srs == nullptr) return S_FALSE;
    return make_spatial_reference(srs, reference);
}

HRESULT layer_extent(const layer_ref& ref, stelmar::envelope** extent)
{
    if (extent == nullptr) return E_POINTER;
    *extent = nullptr;
    OGRLayer& layer = ref.layer();
    CComPtr<stelmar::spatial_reference> reference;
    // A layer whose spatial reference is undefined gets an envelope with no reference.
    if (const OGRSpatialReference* srs = defined_srs(layer.GetSpatialRef())) {
        const HRESULT hr = make_spatial_reference(srs, &reference);
        if (FAILED(hr)) return hr;
    }
    gdal_quiet quiet;
    OGREnvelope box;
    // A layer without features has no extent: an empty envelope.
    const bool known = layer.GetExtent(&box, TRUE) == OGRERR_NONE;
    return make_envelope(known ? &box : nullptr, reference, extent);
}

} // namespace host
