/*
 * Reads a mosaic's catalog layer into mosaic_item records, and converts between the texts that
 * catalog rows hold for member rasters and paths on disk. read_mosaic_items filters the layer to a
 * rectangle when one is given and keeps rows that have a footprint and a raster path. It resolves
 * each path with item_path and returns the items sorted by id. item_path_text writes the texts
 * that item_path reads, and both are anchored at the folder holding the geodatabase.
 */
#include "rasters/mosaics/mosaic_catalog.h"

#include "datasets/layer_claims.h"
#include "datasets/store_handle.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <stdexcept>

namespace host {
namespace {

// With no order field (index -1) or an unset or null value, the result is monostate. Integer and
// real fields give a double, and every other field type gives its text.
order_value attribute_of(const OGRFeature& row, int field)
{
    if (field < 0 || !row.IsFieldSetAndNotNull(field)) return std::monostate{};
    switch (row.GetFieldDefnRef(field)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
    case OFTReal: return row.GetFieldAsDouble(field);
    default: return std::string(row.GetFieldAsString(field));
    }
}

} // namespace

std::vector<mosaic_item> read_mosaic_items(const std::shared_ptr<store_handle>& gdb, const mosaic_definition& definition,
                                           const std::string& order_field, const std::optional<OGREnvelope>& within)
{
    OGRLayer* layer = gdb->find_layer(definition.catalog);
    if (layer == nullptr) throw std::runtime_error("the catalog " + definition.catalog + " of the mosaic is missing");
    const OGRFeatureDefn& fields = *layer->GetLayerDefn();
    const int raster = fields.GetFieldIndex(definition.raster_field.c_str());
    if (raster < 0) throw std::runtime_error("the catalog " + definition.catalog + " has no field " +
                                             definition.raster_field);
    // If the catalog has no field by this name, the index is also -1, so every item's attribute is
    // empty rather than the read failing.
    const int order = order_field.empty() ? -1 : fields.GetFieldIndex(order_field.c_str());

    // A cursor on the catalog resumes with its own settings afterwards.
    suspend_reader(layer);
    // Any attribute filter is dropped so every row is considered. The layer's filters are shared
    // with other readers, which is why they are reset again after the loop.
    layer->SetAttributeFilter(nullptr);
    if (within) layer->SetSpatialFilterRect(within->MinX, within->MinY, within->MaxX, within->MaxY);
    else layer->SetSpatialFilter(nullptr);
    layer->ResetReading();
    std::vector<mosaic_item> items;
    for (std::unique_ptr<OGRFeature> row(layer->GetNextFeature()); row; row.reset(layer->GetNextFeature())) {
        const OGRGeometry* shape = row->GetGeometryRef();
        // Rows with no geometry, an empty geometry or a null raster path are skipped rather than
        // failing the read.
        if (shape == nullptr || shape->IsEmpty() || !row->IsFieldSetAndNotNull(raster)) continue;
        mosaic_item item;
        item.id = row->GetFID();
        // The overlap test below is strict. A footprint that only touches the block's edge is
        // dropped; for example, MaxX 100 against a block spanning 100 to 200.
        shape->getEnvelope(&item.footprint);
        // The filter takes what touches the rectangle; a block takes only
        // the members with cells in it.
        if (within && !(item.footprint.MinX < within->MaxX && item.footprint.MaxX > within->MinX &&
                        item.footprint.MinY < within->MaxY && item.footprint.MaxY > within->MinY))
            continue;
        item.raster = item_path(gdb->path(), row->GetFieldAsString(raster));
        item.attribute = attribute_of(*row, order);
        items.push_back(std::move(item));
    }
    // Clears the spatial filter and rewinds, so the next reader of the layer starts unfiltered.
    layer->SetSpatialFilter(nullptr);
    layer->ResetReading();
    // Sorting by id gives the None method its order, and the stable sorts in order_members keep
    // ties in this order.
    std::ranges::sort(items, {}, &mosaic_item::id);
    return items;
}

namespace {

// The folder holding the geodatabase, however the geodatabase was named.
std::filesystem::path folder_of(const std::filesystem::path& gdb)
{
    // A trailing separator leaves an empty file name: /data/a.gdb/ steps up to /data/a.gdb, whose
    // parent /data is returned.
    std::filesystem::path full = std::filesystem::absolute(gdb).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    return full.parent_path();
}

} // namespace

std::string item_path_text(const std::filesystem::path& gdb, const std::filesystem::path& member)
{
    const std::filesystem::path absolute = std::filesystem::absolute(member).lexically_normal();
    const std::filesystem::path folder = folder_of(gdb);
    const std::filesystem::path relative = absolute.lexically_relative(folder);
    // With the geodatabase at /data/a.gdb, the member /data/tiles/t1.tif is written as
    // tiles/t1.tif. The member /other/t.tif would start with .., so it is written absolute, as is
    // any member whose relative path comes out empty. Forward slashes are used either way.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return absolute.generic_string();
}

std::filesystem::path item_path(const std::filesystem::path& gdb, const std::string& text)
{
    const std::filesystem::path path(text);
    // An absolute text is taken as it is. A relative one is joined to the geodatabase's folder and
    // normalised, which reverses item_path_text.
    if (path.is_absolute()) return path;
    return (folder_of(gdb) / path).lexically_normal();
}

} // namespace host
