/*
 * Copies a band's default raster attribute table into a layer of a GDAL in-memory dataset and
 * opens that layer as a host table. Integer and real columns keep their types and every other type
 * becomes string; rows are copied cell by cell in order. GDAL failures while building are thrown
 * with the text gdal_quiet collected.
 */
#include "rasters/attribute_table.h"

#include "datasets/gdal_errors.h"
#include "datasets/layer_dataset.h"
#include "datasets/store_handle.h"

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <stdexcept>

namespace host {

HRESULT make_attribute_table(GDALRasterBand& band, const std::filesystem::path& raster, stelmar::table** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    GDALRasterAttributeTable* rat = band.GetDefaultRAT();
    // No table, or a table with no columns, gives S_FALSE and a null *out.
    if (rat == nullptr || rat->GetColumnCount() == 0) return S_FALSE;
    gdal_quiet quiet;
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    if (memory == nullptr) throw std::runtime_error("GDAL has no in-memory vector driver");
    // Zero size, zero bands and no data type: the dataset only holds vector layers.
    GDALDataset* dataset = memory->Create("", 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr) throw std::runtime_error(quiet.message("cannot hold the attribute table"));
    // The store's name is the raster's path with "#attributes" added, e.g. dem.tif becomes
    // dem.tif#attributes.
    auto store = std::make_shared<store_handle>(raster.string() + "#attributes", store_kind::sqlite, dataset, false,
                                                false);
    // wkbNone makes a layer with no geometry field, so field c below is column c of the table.
    OGRLayer* layer = dataset->CreateLayer("attributes", nullptr, wkbNone, nullptr);
    if (layer == nullptr) throw std::runtime_error(quiet.message("cannot hold the attribute table"));
    const int columns = rat->GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        const GDALRATFieldType type = rat->GetTypeOfCol(c);
        OGRFieldDefn field(rat->GetNameOfCol(c),
                           type == GFT_Integer ? OFTInteger : type == GFT_Real ? OFTReal : OFTString);
        if (layer->CreateField(&field) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot hold the attribute table"));
    }
    for (int r = 0; r < rat->GetRowCount(); ++r) {
        OGRFeature row(layer->GetLayerDefn());
        for (int c = 0; c < columns; ++c) {
            switch (rat->GetTypeOfCol(c)) {
            // SetField by index relies on the fields having been made in column order with none
            // before them.
            case GFT_Integer: row.SetField(c, rat->GetValueAsInt(r, c)); break;
            case GFT_Real: row.SetField(c, rat->GetValueAsDouble(r, c)); break;
            default: row.SetField(c, rat->GetValueAsString(r, c)); break;
            }
        }
        // CreateFeature copies the row into the layer, so the stack feature can go at the end of
        // each pass.
        if (layer->CreateFeature(&row) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot hold the attribute table"));
    }
    return open_layer_dataset(std::move(store), "attributes", winc::iid_of<stelmar::table>(),
                              reinterpret_cast<void**>(out));
}

} // namespace host
