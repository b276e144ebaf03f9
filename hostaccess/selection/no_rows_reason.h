// Why a dataset gives no rows to select, for table.select to show in place
// of a bare failure.
#pragma once

#include "wide_string.h"

namespace stelmar {
struct dataset;
}

namespace tess {

// "'<name>' is a <type>, not a table or feature class": a geodatabase,
// GeoPackage or folder, a feature dataset, a raster, a mosaic dataset without
// its catalog. For an object that is no dataset: "the object opened holds no
// table". Throws what the host throws.
wide_string no_rows_reason(stelmar::dataset* dataset);

} // namespace tess
