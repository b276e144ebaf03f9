// Colour maps: colour words (red bits 0-7, green 8-15, blue 16-23) by value.
#pragma once

#include "stelmar/colormap_access.h"

#include <optional>

class GDALColorTable;

namespace host {

HRESULT make_colormap(const GDALColorTable& table, stelmar::colormap** out);
// The colours of any colour map as a GDAL table; nullopt when it gives none.
std::optional<GDALColorTable> color_table_of(stelmar::colormap* colors);

} // namespace host
