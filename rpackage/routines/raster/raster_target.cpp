/*
 * Clears a path before a raster is saved there. The checks run in a fixed order: existence,
 * overwrite, dataset kind, the saved raster's own sources, then deletion. The first check to
 * refuse returns its text, and nothing is deleted.
 */
#include "routines/raster/raster_target.h"

#include "entry/library_state.h"
#include "routines/write/overwrite_target.h"

namespace tess::r {
namespace {

// What a save cannot delete to make room for itself: the cells it is about
// to read.
std::string source_refusal(const wide_string& path, raster_object* saved)
{
    // A new raster reads no dataset, so no path can be its source.
    if (!saved) return {};
    switch (saved->source_role(path)) {
    case raster_source_role::own_source: return refusal_text(path, "is the raster's own source");
    case raster_source_role::mosaic_member: return refusal_text(path, "is a member of the mosaic the raster reads");
    case raster_source_role::none: break;
    }
    return {};
}

} // namespace

std::string clear_raster_target(const wide_string& path, bool overwrite, raster_object* saved)
{
    // With no host, the path counts as free.
    if (!host || !host->dataset_exists(path)) return {};
    if (!overwrite) return "dataset already exists";
    if (std::string refused = kind_refusal(*host, path, {{"RasterDataset"}, "a raster dataset"}); !refused.empty())
        return refused;
    if (std::string refused = source_refusal(path, saved); !refused.empty()) return refused;
    if (!host->delete_dataset(path))
        return "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument";
    return {};
}

} // namespace tess::r
