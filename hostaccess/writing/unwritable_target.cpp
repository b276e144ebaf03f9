/*
 * Builds the library's own explanation for a target path create_table cannot use, chosen by how
 * the path ends and what its parent is.
 */
#include "writing/unwritable_target.h"

#include "writing/target_path.h"
#include "writing/to_lower_copy.h"

namespace tess {
namespace {

wide_string quoted(const wide_string& path) { return u"'" + path + u"'"; }

bool in_sqlite_store(const wide_string& path)
{
    // Only the parent's extension decides, so "x/db.GPKG/roads" counts as lying in a SQLite store.
    const wide_string extension = to_lower_copy(extension_of(parent_of(path)));
    return extension == u".gpkg" || extension == u".sqlite";
}

} // namespace

bool ends_without_name(const wide_string& path) { return path.empty() || path.back() == u'/'; }

wide_string unwritable_target_reason(const wide_string& path)
{
    if (ends_without_name(path)) return quoted(path) + u" names no dataset: its last element is empty";
    if (!classify_target_path(path).in_geodatabase && !in_sqlite_store(path))
        return quoted(path) + u" names no table or feature class container";
    // A path inside a geodatabase or SQLite store that still failed gets this generic workspace
    // text.
    return u"cannot reach the workspace of " + quoted(path);
}

wide_string table_in_feature_dataset_reason(const wide_string& path)
{
    return quoted(path) + u" lies in a feature dataset, which holds feature classes, not tables";
}

} // namespace tess
