// Bands of raster datasets, as their collections and rasters hand them out.
#pragma once

#include "rasters/raster_store.h"

#include "stelmar/raster_band.h"
#include "stelmar/raster_dataset.h"

#include "winc/atl.h"

#include <memory>

namespace host {

// What a band stands for: band `number` (from 1) of a store, and the dataset
// object it came from (what a raster over it commits to).
struct band_ref {
    std::shared_ptr<raster_store> store;
    int number = 0;
    CComPtr<stelmar::raster_dataset> dataset;
};

HRESULT make_band(band_ref ref, stelmar::raster_band** out);
// The reference behind one of Plexcore's bands; nullopt for other objects.
std::optional<band_ref> ref_of_band(IUnknown* band);

// The NoData value of a band, if it has one (a pending band: the planned one).
std::optional<double> band_nodata(const band_ref& band);
// The pixel type code of a band.
LONG band_pixel_type(const band_ref& band);

} // namespace host
