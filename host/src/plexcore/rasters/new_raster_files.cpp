#include "rasters/new_raster_files.h"

#include "rasters/raster_store.h"

#include <string>
#include <string_view>

namespace host {
namespace {

// The target itself and what drivers put beside it: the same name with a
// further extension, or the same stem with another one.
bool named_like(const std::filesystem::path& entry, const std::filesystem::path& target)
{
    const std::string name = entry.filename().string();
    const std::string file = target.filename().string();
    const std::string stem = target.stem().string();
    return name == file || name == stem || name.starts_with(stem + ".");
}

} // namespace

new_raster_files::new_raster_files(std::filesystem::path target) : target_(std::move(target))
{
    std::error_code error;
    folder_existed_ = std::filesystem::is_directory(target_.parent_path(), error);
    before_ = entries();
}

new_raster_files::~new_raster_files()
{
    if (kept_) return;
    try {
        if (store_ && !store_->removed()) store_->remove();
    } catch (...) {
        // The files are swept below all the same.
    }
    try {
        // The last reference closes the dataset, and with it any side file a
        // driver writes at closing, before the sweep.
        store_.reset();
        std::error_code error;
        for (const std::filesystem::path& entry : entries())
            if (!before_.contains(entry)) std::filesystem::remove_all(entry, error);
        // Removes the folder only when it is empty.
        if (!folder_existed_) std::filesystem::remove(target_.parent_path(), error);
    } catch (...) {
        // Nothing can report from here; the failure that started the undo is
        // what the caller reports.
    }
}

void new_raster_files::keep()
{
    kept_ = true;
    store_.reset();
}

std::set<std::filesystem::path> new_raster_files::entries() const
{
    std::set<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target_.parent_path(), error))
        if (named_like(entry.path(), target_)) found.insert(entry.path());
    return found;
}

} // namespace host
