// The host_api operations that work on a dataset path.
#pragma once

#include "dataset_object.h"
#include "wide_string.h"

namespace tess {

// True for anything at that path in the file system, and otherwise when the
// host resolves the path. A file-system test that fails (no access, say)
// counts as absent there, and the host is asked.
bool dataset_exists(const wide_string& path);

// True only when the host resolved the path, its dataset allows deleting and
// the delete succeeded. Writes no error text.
bool delete_dataset(const wide_string& path);

// A new dataset_object over what the host resolves, or null.
dataset_object* open_dataset(const wide_string& path);

} // namespace tess
