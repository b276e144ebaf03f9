// The cells of a mosaic: its members meeting a block, ordered by the rule
// and combined per operator over the cells that are not NoData.
#pragma once

#include "rasters/mosaics/mosaic_source.h"
#include "rasters/pixel_block_object.h"
#include "rasters/raster_support.h"

#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

#include <ogr_geometry.h>

#include <optional>
#include <vector>

namespace host {

// The raster a block is read for: its grid, the mosaic's band number each
// plane holds (from 1), its reference and resampling, and the NoData its
// empty cells get (0 without).
struct mosaic_target {
    raster_grid grid;
    std::vector<int> bands;
    CComPtr<stelmar::spatial_reference> reference;
    LONG resampling = 0;
    std::optional<double> nodata;
};

// The members in the rule's order (LockRaster: only the listed ones).
// `center` and `corner` are the target's centre and upper-left corner in
// the mosaic's spatial reference.
std::vector<const mosaic_item*> order_members(const std::vector<mosaic_item>& items, const mosaic_rule_settings& rule,
                                              const OGRRawPoint& center, const OGRRawPoint& corner);

// Fills the block with the mosaic's cells of the target's grid from column
// x, row y.
void read_mosaic(mosaic_source& source, const mosaic_rule_settings& rule, const mosaic_target& target, int x, int y,
                 const block_cells& block);

} // namespace host
