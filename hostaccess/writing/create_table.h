// host_api's create_table: a writer for a new table or feature class at a
// catalog path, with its container made first when it is missing.
#pragma once

#include "shape_spec.h"
#include "table_writer.h"
#include "wide_string.h"

namespace tess {

// A new writer with "OBJECTID" (and for a feature class "Shape") defined, or
// null. Its only own error text is that of an invalid geometry
// specification; the container steps and the host may leave theirs.
table_writer* create_table(const wide_string& path, const shape_spec& shape, bool validate);

} // namespace tess
