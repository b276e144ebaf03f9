// What the raster and the raster-dataset descriptions list alike.
#pragma once

#include "lists/named_list.h"
#include "raster/band_description.h"

#include "stelmar/raster_band.h"
#include "stelmar/raster_function.h"
#include "winc/variant.h"

namespace tess {

// "raster_function": the function's name, then its description.
void add_function_texts(named_list_builder& builder, stelmar::raster_function* function);
// One band description per band, keyed by its name; a band the collection
// does not give is VT_NULL under an empty name.
VARIANT describe_bands(stelmar::raster_band_collection* bands, band_flags flags);

} // namespace tess
