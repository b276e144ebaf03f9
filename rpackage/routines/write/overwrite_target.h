// What tess_write's overwrite may delete: only a table or feature class that
// the write can put back in its place. Anything else at the path (a
// GeoPackage, a geodatabase, a folder, a feature dataset, a raster) is kept.
#pragma once

#include "host_api.h"
#include "wide_string.h"

#include <string>

namespace tess::r {

// Asked before anything is deleted. Empty when overwrite may go on to delete
// what is at path; otherwise the refusal, naming the path and its kind. A
// path the host does not resolve is left to delete_dataset, which deletes
// nothing there.
std::string overwrite_refusal(host_api& host, const wide_string& path, bool makes_feature_class);

} // namespace tess::r
