// What a save-as or a creation makes on its way to a raster, taken back when
// it does not get there: the dataset the host made, and the file
// geodatabase made for the target. A failed call leaves nothing new behind,
// so a retry without overwrite finds the path free.
#pragma once

#include "stelmar/dataset.h"
#include "wide_string.h"
#include "winc/atl.h"

#include <utility>

namespace tess {

class new_raster_target {
public:
    explicit new_raster_target(wide_string path) : path_(std::move(path)) {}
    ~new_raster_target();
    new_raster_target(const new_raster_target&) = delete;
    new_raster_target& operator=(const new_raster_target&) = delete;

    // ensure_file_gdb for the path, noting whether it made the geodatabase.
    bool ensure_gdb();
    // The dataset made at the path.
    void made(stelmar::dataset* dataset) { dataset_ = dataset; }
    // The call got there: nothing is taken back.
    void keep() { kept_ = true; }

private:
    wide_string path_;
    bool made_container_ = false;
    CComPtr<stelmar::dataset> dataset_;
    bool kept_ = false;
};

} // namespace tess
