// The host's pixel type and resampling codes and their GDAL forms.
#pragma once

#include "winc/types.h"
#include "winc/variant.h"

#include <gdal.h>
#include <gdalwarper.h>

#include <optional>
#include <string>

class GDALRasterBand;

namespace host {

// The code of a band: Byte with NBITS 1, 2, 4 -> 0-2, with
// PIXELTYPE=SIGNEDBYTE -> 4; 64-bit integers are read as float 64.
LONG pixel_type_of(GDALRasterBand& band);
bool is_signed_byte(GDALRasterBand& band);
inline bool is_pixel_type(LONG code) { return code >= 0 && code <= 14; }
inline bool is_complex_type(LONG code) { return code >= 11 && code <= 14; }

// The type cells of the code travel as through GDAL. Signed 8-bit cells
// travel as Int16 and are clamped into the plane.
GDALDataType transfer_type(LONG code);
// The type a new band of the code is stored as, and its creation option
// (NBITS=n, PIXELTYPE=SIGNEDBYTE) when it needs one.
GDALDataType storage_type(LONG code);
std::optional<std::string> storage_option(LONG code);
// The VARIANT type of the code's values; VT_EMPTY for complex types.
VARTYPE value_type(LONG code);
// Bytes per cell of the code's plane; 0 for complex types.
int cell_bytes(LONG code);

// 0-10 -> GDAL's resampling; nearest for anything else.
GDALResampleAlg warp_resampling(LONG code);
const char* overview_resampling(LONG code);
inline bool is_resampling(LONG code) { return code >= 0 && code <= 10; }

// `value` as a double; nullopt for types without a number.
std::optional<double> number_of(const VARIANT& value);
// A VARIANT of the code's value type holding `value`, clamped into the
// type's range (VT_EMPTY for complex types).
VARIANT value_variant(LONG code, double value);

} // namespace host
