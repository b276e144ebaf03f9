// What the raster objects share: grids, points and envelopes.
#pragma once

#include "stelmar/envelope.h"
#include "stelmar/geometry.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

class GDALDataset;
class OGRSpatialReference;

namespace host {

// A grid: its size and extent (xmin, ymin, xmax, ymax), north up.
struct raster_grid {
    int columns = 0;
    int rows = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;

    void geotransform(double out[6]) const;
    double cell_width() const { return columns > 0 ? (xmax - xmin) / columns : 0; }
    double cell_height() const { return rows > 0 ? (ymax - ymin) / rows : 0; }
};
raster_grid grid_of(GDALDataset& dataset);
// The same cells: the sizes equal and every edge within a thousandth of a cell.
bool same_grid(const raster_grid& a, const raster_grid& b);

HRESULT make_point(double x, double y, stelmar::point** out);
// False for a null point or one without coordinates.
bool coords_of(stelmar::point* point, double& x, double& y);
HRESULT make_grid_envelope(const raster_grid& grid, stelmar::spatial_reference* reference, stelmar::envelope** out);
// A host reference for the OGR one (null for none: S_FALSE).
HRESULT reference_for(const OGRSpatialReference* srs, stelmar::spatial_reference** out);

} // namespace host
