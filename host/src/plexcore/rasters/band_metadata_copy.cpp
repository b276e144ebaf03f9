/*
 * Copies the descriptive metadata of each source band onto the matching band of a saved copy.
 * copy_band_metadata walks the view's planes up to the copy's band count, skipping any whose store
 * reports pending(), and copy_band sets only what the source actually has, so an empty name, unit,
 * category list or attribute table never overwrites the copy's own.
 */
#include "rasters/band_metadata_copy.h"

#include "datasets/gdal_errors.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

namespace host {
namespace {

void copy_band(GDALRasterBand& from, GDALRasterBand& to)
{
    const char* name = from.GetDescription();
    if (name != nullptr && *name != '\0') to.SetDescription(name);
    // One flag serves scale and offset; each getter sets it again before it is read.
    int has = 0;
    const double scale = from.GetScale(&has);
    if (has) to.SetScale(scale);
    const double offset = from.GetOffset(&has);
    if (has) to.SetOffset(offset);
    const char* unit = from.GetUnitType();
    if (unit != nullptr && *unit != '\0') to.SetUnitType(unit);
    if (char** categories = from.GetCategoryNames(); categories != nullptr && *categories != nullptr)
        to.SetCategoryNames(categories);
    if (GDALColorTable* colors = from.GetColorTable()) to.SetColorTable(colors);
    const GDALRasterAttributeTable* table = from.GetDefaultRAT();
    // A table with no rows is left out.
    if (table != nullptr && table->GetRowCount() > 0) to.SetDefaultRAT(table);
}

} // namespace

void copy_band_metadata(const raster_view& view, GDALDataset& copy)
{
    if (view.computed) return;
    gdal_quiet quiet;
    // Planes count from 0 and GDAL bands from 1: plane 0 goes to band 1; planes beyond the copy's
    // band count are skipped.
    for (std::size_t p = 0; p < view.bands.size() && int(p) < copy.GetRasterCount(); ++p) {
        const band_ref& source = view.bands[p];
        if (source.store->pending()) continue;
        copy_band(source.store->band(source.number), *copy.GetRasterBand(int(p) + 1));
    }
}

} // namespace host
