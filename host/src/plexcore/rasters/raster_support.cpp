/*
 * Builds and compares raster grids and wraps coordinates, envelopes and spatial references as host
 * objects. A grid's geotransform is north up with no rotation, so row 0 is the top edge at ymax.
 * grid_of reads a dataset's size and extent back into the same form, and same_grid compares two
 * grids with a tolerance taken from the first grid's cells. make_point and reference_for clear
 * their out pointer before anything can fail.
 */
#include "rasters/raster_support.h"

#include "datasets/defined_srs.h"
#include "datasets/envelope_object.h"
#include "rasters/datasets/raster_dataset_object.h"
#include "spatial_reference/spatial_reference_object.h"

#include <gdal_priv.h>

#include <cmath>

namespace plexcore {
HRESULT create_point(REFIID riid, void** out);
}

namespace host {

void raster_grid::geotransform(double out[6]) const
{
    out[0] = xmin;
    out[1] = cell_width();
    out[2] = 0;
    out[3] = ymax;
    out[4] = 0;
    // The height is negated because rows run downward: 10 rows from ymin 0 to ymax 100 give out[3]
    // = 100 and out[5] = -10.
    out[5] = -cell_height();
}

raster_grid grid_of(GDALDataset& dataset)
{
    const raster_extent box = extent_of(dataset);
    return {dataset.GetRasterXSize(), dataset.GetRasterYSize(), box.xmin, box.ymin, box.xmax, box.ymax};
}

bool same_grid(const raster_grid& a, const raster_grid& b)
{
    if (a.columns != b.columns || a.rows != b.rows) return false;
    // Both tolerances come from a's cells only: 100 columns over 0..1000 give a cell width of 10,
    // so each x edge may differ by up to 0.01.
    const double tx = std::abs(a.cell_width()) * 1e-3, ty = std::abs(a.cell_height()) * 1e-3;
    return std::abs(a.xmin - b.xmin) <= tx && std::abs(a.xmax - b.xmax) <= tx && std::abs(a.ymin - b.ymin) <= ty &&
           std::abs(a.ymax - b.ymax) <= ty;
}

HRESULT make_point(double x, double y, stelmar::point** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComPtr<stelmar::point> point;
    const HRESULT hr = plexcore::create_point(winc::iid_of<stelmar::point>(), reinterpret_cast<void**>(&point));
    if (FAILED(hr)) return hr;
    point->put_coords(x, y);
    *out = point.Detach();
    return S_OK;
}

bool coords_of(stelmar::point* point, double& x, double& y)
{
    return point != nullptr && SUCCEEDED(point->query_coords(&x, &y)) && !std::isnan(x) && !std::isnan(y);
}

HRESULT make_grid_envelope(const raster_grid& grid, stelmar::spatial_reference* reference, stelmar::envelope** out)
{
    OGREnvelope box;
    box.MinX = grid.xmin, box.MinY = grid.ymin, box.MaxX = grid.xmax, box.MaxY = grid.ymax;
    return make_envelope(&box, reference, out);
}

HRESULT reference_for(const OGRSpatialReference* srs, stelmar::spatial_reference** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Having no defined reference is not an error here: the result is S_FALSE with *out left null.
    if (defined_srs(srs) == nullptr) return S_FALSE;
    return make_spatial_reference(srs, out);
}

} // namespace host
