// What a raster creation adds at its target, taken back when the creation
// does not finish: the dataset it made (deleted through its driver), every
// file that appeared beside the target under its name (a driver's side
// files: r.img.aux.xml, r.rrd, MRF's r.idx and data file) and the folder it
// made for it. Only what was not there before is removed, so a failed save
// or creation leaves the folder as it found it, and a retry finds it free.
#pragma once

#include <filesystem>
#include <memory>
#include <set>

namespace host {

class raster_store;

class new_raster_files {
public:
    explicit new_raster_files(std::filesystem::path target);
    ~new_raster_files();
    new_raster_files(const new_raster_files&) = delete;
    new_raster_files& operator=(const new_raster_files&) = delete;

    // The dataset made at the target: removed through its store on undo.
    void watch(std::shared_ptr<raster_store> store) { store_ = std::move(store); }
    // The creation finished: nothing is taken back.
    void keep();

private:
    std::set<std::filesystem::path> entries() const;

    std::filesystem::path target_;
    bool folder_existed_;
    std::set<std::filesystem::path> before_;
    std::shared_ptr<raster_store> store_;
    bool kept_ = false;
};

} // namespace host
