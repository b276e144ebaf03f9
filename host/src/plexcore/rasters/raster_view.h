// A raster: bands seen on a grid of the raster's own. Its cells are read
// straight from the bands while the grid and spatial reference are their
// dataset's, else through a warp onto the grid.
#pragma once

#include "rasters/band_object.h"
#include "rasters/pixel_block_object.h"
#include "rasters/raster_support.h"

#include "stelmar/colormap_access.h"
#include "stelmar/raster.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace host {

struct raster_view {
    std::vector<band_ref> bands;
    raster_grid grid;
    bool extent_put = false;
    CComPtr<stelmar::spatial_reference> reference;
    std::optional<LONG> pixel_type; // the first band's until put
    LONG resampling = stelmar::resampling::nearest;
    std::optional<double> nodata;   // the first band's until put
    CComPtr<stelmar::colormap> colors;
    // The dataset the raster was made from: it answers for a raster without
    // bands.
    CComPtr<stelmar::raster_dataset> dataset;
    // Set where a function computes the cells (mosaics): reads and saves go
    // through it, and the bands only describe the grid.
    std::function<void(const raster_view&, int x, int y, const block_cells&)> computed;
    // Set with `computed`: the stelmar::source_role of a dataset the function
    // may read (raster_sources.h).
    std::function<LONG(const std::filesystem::path&)> computed_source_role;

    LONG effective_pixel_type() const;
    std::optional<double> effective_nodata() const;
    // Whether band `plane` is read straight from its dataset.
    bool direct(std::size_t plane) const;
};

// Fills the block with the view's cells from column x, row y.
void read_view(const raster_view& view, int x, int y, const block_cells& block);
// Writes the block into the bands at column x, row y; only for direct views.
void write_view(const raster_view& view, int x, int y, const block_cells& block);

HRESULT make_raster(raster_view view, REFIID riid, void** out);

} // namespace host
