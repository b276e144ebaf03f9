/*
 * Builds the error texts for rasters that cannot be made at a path, choosing the text by the
 * lowercase extension of the store or path.
 */
#include "raster/no_raster_workspace.h"

#include "writing/target_path.h"
#include "writing/to_lower_copy.h"

#include "winc/atl.h"

namespace tess {
namespace {

// The text for a store that cannot hold rasters; empty for other paths.
wide_string rasterless_store(const wide_string& quoted, const wide_string& extension)
{
    if (extension == u".gpkg") return quoted + u" is a GeoPackage, which holds no rasters";
    if (extension == u".sqlite") return quoted + u" is an SQLite file, which holds no rasters";
    return {};
}

} // namespace

wide_string no_raster_workspace_reason(stelmar::workspace_name* workspace)
{
    CComBSTR path;
    if (workspace) workspace->get_path_name(&path);
    // A null workspace or a missing path gives an empty store, which is quoted as ''.
    const wide_string store = path ? wide_string(path.m_str, path.Length()) : wide_string();
    const wide_string quoted = u"'" + store + u"'";
    // Lowercasing lets ".GPKG" match the same way as ".gpkg".
    const wide_string reason = rasterless_store(quoted, to_lower_copy(extension_of(store)));
    return reason.empty() ? quoted + u" holds no rasters" : reason;
}

wide_string no_raster_name_reason(const wide_string& path)
{
    const wide_string quoted = u"'" + path + u"'";
    const wide_string extension = to_lower_copy(extension_of(path));
    if (const wide_string reason = rasterless_store(quoted, extension); !reason.empty()) return reason;
    // A bare .gdb path names the geodatabase itself, so the text points the user to a dataset
    // inside it.
    if (extension == u".gdb") return quoted + u" is a file geodatabase, not a raster in one";
    return quoted + u" names no raster dataset";
}

} // namespace tess
