// A band's raster attribute table as a host table: its rows copied into an
// in-memory layer, read through the host's ordinary table and cursors.
#pragma once

#include "stelmar/table.h"

#include <filesystem>

class GDALRasterBand;

namespace host {

// S_OK + a new table (fields: OID, then the table's columns: integer,
// double, string), S_FALSE + null when the band has no attribute table.
HRESULT make_attribute_table(GDALRasterBand& band, const std::filesystem::path& raster, stelmar::table** out);

} // namespace host
