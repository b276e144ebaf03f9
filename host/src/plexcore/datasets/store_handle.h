// One open GDAL dataset per store path, shared by every host object that
// reaches data in that store (the workspace, its tables and feature classes,
// their cursors), so that the objects of one geodatabase never hold
// competing handles and see each other's changes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GDALDataset;
class OGRLayer;

namespace host {

struct catalog_snapshot;

enum class store_kind {
    file_gdb,   // a .gdb folder, through OpenFileGDB
    sqlite,     // a .gpkg or .sqlite file, through GPKG or SQLite
    folder,     // a plain folder; no GDAL dataset of its own
    raster_file // one raster file, through GDAL's raster drivers
};

class store_handle {
public:
    // `may_write`: the process may write the path; `updating`: `dataset` is
    // open for update.
    store_handle(std::filesystem::path path, store_kind kind, GDALDataset* dataset, bool may_write, bool updating);
    ~store_handle();
    store_handle(const store_handle&) = delete;
    store_handle& operator=(const store_handle&) = delete;

    const std::filesystem::path& path() const { return path_; }
    store_kind kind() const { return kind_; }
    // Null for a folder. Valid while the handle lives. Opened read-only (GDAL
    // reads faster so: GeoPackage streams rows from a second thread) and
    // replaced by an update-mode dataset at the first write (for_update), so
    // every write path calls for_update first.
    GDALDataset* gdal() const { return dataset_; }
    // Whether the store can be written: the process may write the path and
    // the driver opens it for update (tried once, on a short-lived dataset,
    // while the handle has not been reopened for update yet).
    bool writable() const;
    // writable() and the driver deletes layers.
    bool can_delete_layers() const;
    // Whether gdal() is the update-mode dataset.
    bool updating() const { return updating_; }
    // A GeoPackage/SQLite file the host has just made: its update-mode
    // datasets keep GDAL's setting for new files (writing/new_store_sync.h).
    void mark_new_file() { new_file_ = true; }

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

    // ---- writing
    // The handle in update mode. A store opened read-only is reopened for
    // update here; the read-only GDAL dataset stays open, unused, until the
    // handle goes, so that layers readers still hold stay valid, and every
    // object of the store works on the new one from then on. Throws
    // std::runtime_error with GDAL's text when the store cannot be written.
    GDALDataset& for_update();

    // Raster files: closes the update-mode dataset, so that every driver
    // writes what it holds back, and continues read-only on the file as it
    // now is (the next write reopens it for update).
    void close_update();

    // Rows per transaction of buffered inserts (workspace_setting).
    long rows_per_commit() const { return rows_per_commit_; }
    void set_rows_per_commit(long rows) { rows_per_commit_ = rows; }
    // GeoPackage/SQLite: buffered rows go into one transaction of the store,
    // shared by every cursor of it. hold_rows opens it (a store that refuses
    // one stores rows at once); row_held counts a row into it and commits at
    // rows_per_commit. No-ops for file geodatabases.
    void hold_rows();
    void row_held();
    // Commits the open transaction (GeoPackage/SQLite) or flushes GDAL's
    // caches to disk (file geodatabase). Throws std::runtime_error with the
    // driver's text when that fails.
    void commit_rows();
    // Before a schema change: the open transaction is committed.
    void end_transaction() { commit_rows(); }

    // GeoPackage feature tables made without their spatial index, which is
    // built once their rows are in (gpkg_spatial_index.h): when the cursor
    // that loaded them is flushed or goes, or with the handle; inside the
    // open transaction, so it is committed with the last rows. A table that
    // is gone by then is passed over. Throws std::runtime_error when an index
    // cannot be built (the table stays without one).
    void owe_spatial_index(std::string table, std::string geometry, std::string fid);
    void forget_spatial_index(std::string_view table);
    void build_owed_spatial_indexes();

    // File geodatabases: the catalog as on disk, including what this handle
    // wrote (the handle's caches are flushed before it is read). Read through
    // a second, read-only GDAL dataset, because OpenFileGDB's own view of its
    // system tables does not follow what the handle writes; kept until
    // catalog_changed. Null for other stores.
    std::shared_ptr<const catalog_snapshot> catalog() const;
    // After a change of the catalog through this handle (a new layer).
    void catalog_changed() const;
    // Runs `edit` on a second, short-lived update-mode GDAL dataset of the
    // store (after flushing this handle) and then forgets the cached catalog:
    // edits of the system tables go through a view that matches the disk.
    void edit_store(const std::function<void(GDALDataset&)>& edit);

private:
    // Ends the open transaction with GDAL's held-back work inside it; false
    // when the commit failed.
    bool commit_transaction();

    std::filesystem::path path_;
    store_kind kind_;
    GDALDataset* dataset_;
    bool may_write_;
    bool updating_;
    bool new_file_ = false;
    mutable std::optional<bool> update_opens_; // tried while read-only
    bool removed_ = false;
    std::vector<GDALDataset*> retired_; // read-only datasets replaced by for_update
    long rows_per_commit_ = 1000;
    bool in_transaction_ = false;
    long held_rows_ = 0;
    struct owed_index {
        std::string table, geometry, fid;
    };
    std::vector<owed_index> owed_indexes_;
    mutable std::shared_ptr<const catalog_snapshot> catalog_;
    mutable bool catalog_written_ = false;
};

// The live handle of `path` or a newly opened one. Throws std::runtime_error
// with GDAL's description when the store does not open.
std::shared_ptr<store_handle> open_store(const std::filesystem::path& path, store_kind kind);

// The key under which a path's handle is shared.
std::filesystem::path store_key(const std::filesystem::path& path);

} // namespace host
