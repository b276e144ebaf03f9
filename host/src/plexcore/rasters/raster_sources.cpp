/*
 * Tells whether a dataset path is one a raster view or a mosaic reads cells from, matching paths
 * through same_dataset_path.
 */
#include "rasters/raster_sources.h"

#include "datasets/text_out.h"
#include "rasters/mosaics/mosaic_catalog.h"
#include "rasters/mosaics/mosaic_source.h"
#include "rasters/raster_view.h"

#include "stelmar/raster.h"

#include <stdexcept>

namespace host {

bool same_dataset_path(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const bool a_file = std::filesystem::exists(a, error);
    const bool b_file = std::filesystem::exists(b, error);
    // When either path exists on disk, both must exist and be the same file: an existing path
    // never matches a missing one.
    if (a_file || b_file) return a_file && b_file && std::filesystem::equivalent(a, b, error) && !error;
    // Neither path exists, as for datasets inside a geodatabase: the names must match and the
    // parent folders must be the same existing folder.
    const std::filesystem::path a_parent = a.parent_path(), b_parent = b.parent_path();
    return same_name(a.filename().string(), b.filename().string()) && std::filesystem::exists(a_parent, error) &&
           std::filesystem::exists(b_parent, error) && std::filesystem::equivalent(a_parent, b_parent, error) &&
           !error;
}

LONG source_role(const raster_view& view, const std::filesystem::path& path)
{
    for (const band_ref& band : view.bands)
        if (same_dataset_path(band.store->catalog_path(), path)) return stelmar::source_role::own_source;
    // After its own bands, a view with a computed_source_role callback asks it about the other
    // paths.
    if (view.computed_source_role) return view.computed_source_role(path);
    return stelmar::source_role::none;
}

LONG mosaic_source_role(const mosaic_source& mosaic, const std::filesystem::path& path)
{
    // A mosaic's catalog path is gdb/name.
    if (same_dataset_path(mosaic.gdb()->path() / mosaic.name(), path)) return stelmar::source_role::own_source;
    try {
        // Each item the mosaic's catalog lists is compared with the path.
        for (const mosaic_item& item : read_mosaic_items(mosaic.gdb(), mosaic.definition(), "", std::nullopt))
            if (same_dataset_path(item.raster, path)) return stelmar::source_role::mosaic_member;
    } catch (const std::runtime_error&) {
        // A mosaic whose catalog does not read reads no member either.
    }
    return stelmar::source_role::none;
}

} // namespace host
