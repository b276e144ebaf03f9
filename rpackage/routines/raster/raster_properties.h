// Raster properties set by name from R arguments, by raster.create (what its
// source did not read) and raster.update.
#pragma once

#include "handles/native_wrapper.h"
#include "r/named_args.h"

namespace tess::r {

// Takes "sr", "extent" and "colormap" first, then sets every other entry in
// the map's order. A refused property is an R warning "incorrect parameter:
// <name>" and the rest are still set; a value of no usable form is dropped
// silently. The result is that of the last property the raster was asked to
// take: true for an empty map, false when no property could be asked for.
bool apply_raster_properties(raster_wrapper& wrapper, named_args& properties);

} // namespace tess::r
