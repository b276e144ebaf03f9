// One open GDAL dataset per store path, shared by every host object that
// reaches data in that store (the workspace, its tables and feature classes,
// their cursors), so that the objects of one geodatabase never hold
// competing handles and see each other's changes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GDALDataset;
class OGRLayer;

namespace host {

enum class store_kind {
    file_gdb,   // a .gdb folder, through OpenFileGDB
    sqlite,     // a .gpkg or .sqlite file, through GPKG or SQLite
    folder,     // a plain folder; no GDAL dataset of its own
    raster_file // one raster file, through GDAL's raster drivers
};

class store_handle {
public:
    store_handle(std::filesystem::path path, store_kind kind, GDALDataset* dataset, bool writable);
    ~store_handle();
    store_handle(const store_handle&) = delete;
    store_handle& operator=(const store_handle&) = delete;

    const std::filesystem::path& path() const { return path_; }
    store_kind kind() const { return kind_; }
    // Null for a folder. Valid while the handle lives; opened in update mode
    // when the store is writable.
    GDALDataset* gdal() const { return dataset_; }
    bool writable() const { return writable_; }

    // After a delete of the whole store: later opens of the path make a new
    // handle, and objects still holding this one fail their requests.
    bool removed() const { return removed_; }
    void mark_removed();

    // Vector stores. Layer names match without regard to ASCII case; system
    // tables of the store are not layers.
    OGRLayer* find_layer(std::string_view name) const;
    std::vector<std::string> layer_names() const;
    // File geodatabases only; empty elsewhere.
    std::vector<std::string> feature_datasets() const;
    std::optional<std::string> find_feature_dataset(std::string_view name) const;
    std::vector<std::string> members_of(std::string_view feature_dataset) const;
    // The feature dataset holding `layer`, or nullopt at the top level.
    std::optional<std::string> feature_dataset_of(std::string_view layer) const;

private:
    std::filesystem::path path_;
    store_kind kind_;
    GDALDataset* dataset_;
    bool writable_;
    bool removed_ = false;
};

// The live handle of `path` or a newly opened one. Throws std::runtime_error
// with GDAL's description when the store does not open.
std::shared_ptr<store_handle> open_store(const std::filesystem::path& path, store_kind kind);

// The key under which a path's handle is shared.
std::filesystem::path store_key(const std::filesystem::path& path);

} // namespace host
