#include "routines/raster/raster_target.h"

#include "entry/library_state.h"

namespace tess::r {

const char* clear_raster_target(const wide_string& path, bool overwrite)
{
    if (!host || !host->dataset_exists(path)) return nullptr;
    if (!overwrite) return "dataset already exists";
    if (!host->delete_dataset(path))
        return "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument";
    return nullptr;
}

} // namespace tess::r
