/*
 * Takes back, on destruction, what a failed save-as or creation made: the host dataset and, when
 * ensure_gdb created it, the parent file geodatabase. Calling keep first leaves both in place.
 */
#include "raster/new_raster_target.h"

#include "datasets/dataset_by_path.h"
#include "writing/ensure_container.h"
#include "writing/path_presence.h"
#include "writing/target_path.h"
#include "writing/to_lower_copy.h"

namespace tess {

bool new_raster_target::ensure_gdb()
{
    const wide_string container = parent_of(path_);
    // Checked before ensure_file_gdb so that only a container created by this call is later
    // deleted, never one that already existed.
    const bool missing = to_lower_copy(extension_of(container)) == u".gdb" &&
                         look_at_path(container).state == presence::missing;
    if (!ensure_file_gdb(path_)) return false;
    made_container_ = missing && look_at_path(container).state == presence::present;
    return true;
}

new_raster_target::~new_raster_target()
{
    if (kept_) return;
    // Neither delete reports: the failure that got here is the one to tell.
    if (dataset_) dataset_->delete_dataset();
    dataset_.Release();
    // The container is removed only after the dataset inside it has been deleted and released.
    if (made_container_) delete_dataset(parent_of(path_));
}

} // namespace tess
