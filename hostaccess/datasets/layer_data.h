// The data behind what a lookup found: the raster dataset of a raster or
// image layer, the feature class of a feature layer (or the object itself),
// and the table of either.
#pragma once

#include "winc/atl.h"

namespace stelmar {
struct feature_class;
struct raster_dataset;
struct table;
} // namespace stelmar

namespace tess {

// The raster dataset behind a raster layer or an image layer (the edition's
// layer interfaces), into `out` (which must be empty). Every object on the way is released; only `out`
// holds a new reference.
bool layer_raster(IUnknown* object, CComPtr<stelmar::raster_dataset>& out);

// The feature class that the object is, or that a feature layer shows (for
// the Nuvex host what its display draws first, else the layer's own feature
// class). `out` (may be null; must be empty) receives it.
bool layer_table(IUnknown* object, CComPtr<stelmar::feature_class>* out = nullptr);

// The raster dataset of a layer's raster, reached through its colour-map
// access, into `out` (which must be empty).
bool raster_dataset_of_raster(IUnknown* raster, CComPtr<stelmar::raster_dataset>& out);

// The table interface of the feature class layer_table finds (true even when
// that feature class has none), or else of the object itself.
bool table_behind(IUnknown* object, CComPtr<stelmar::table>* out = nullptr);

} // namespace tess
