/*
 * Reaches the data behind a host object: a raster's dataset through its colour-map access, and a
 * table through the feature class layer_table finds, else through the object itself.
 */
#include "datasets/layer_data.h"

#include "stelmar/colormap_access.h"
#include "stelmar/feature_class.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/table.h"

#include <memory>

namespace tess {

bool raster_dataset_of_raster(IUnknown* raster, CComPtr<stelmar::raster_dataset>& out)
{
    CComQIPtr<stelmar::colormap_access> access(raster);
    if (!access) return false;
    CComPtr<IUnknown> dataset;
    if (access->get_raster_dataset(&dataset) != S_OK || !dataset) return false;
    return dataset.QueryInterface(&out.p) == S_OK;
}

bool table_behind(IUnknown* object, CComPtr<stelmar::table>* out)
{
    CComPtr<stelmar::feature_class> feature_class;
    if (layer_table(object, std::addressof(feature_class))) {
        // Success is already settled here; a feature class without a table interface leaves *out
        // null.
        if (out) *out = CComQIPtr<stelmar::table>(feature_class.p);
        return true;
    }
    CComQIPtr<stelmar::table> table(object);
    if (out) *out = table.p;
    return table != nullptr;
}

} // namespace tess
