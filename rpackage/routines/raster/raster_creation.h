// Where raster.create takes a raster from: nothing (a new raster dataset),
// another raster, or an opened dataset and some of its bands.
#pragma once

#include "handles/native_wrapper.h"
#include "r/r_api.h"

namespace tess::r {

// Looked up before the new handle is stored, since the source may be the
// object that receives it. The wrappers live as long as the source's old
// handle does, which the caller keeps protected.
struct raster_source {
    enum class kind { new_dataset, raster, dataset };
    kind from = kind::new_dataset;
    // kind::raster: null when the source's raster handle is no longer live.
    raster_wrapper* raster = nullptr;
    // kind::dataset: null when the source has no live dataset handle.
    object_wrapper* dataset = nullptr;
};

// R NULL is a new dataset; a handle tagged `raster` a raster; anything else
// is taken for a dataset.
raster_source raster_source_of(SEXP source);

} // namespace tess::r
