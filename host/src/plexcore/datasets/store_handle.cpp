/*
 * Shares one store_handle per canonical store path through a process-wide registry of weak
 * pointers, and manages the GDAL dataset behind it. A store opens read-only first. for_update
 * reopens it for update, keeps the read-only dataset in retired_ and serves the new one to every
 * later call. SQLite stores gather inserted rows in transactions that hold_rows starts and
 * row_held commits every rows_per_commit_ rows, while a file geodatabase is flushed instead. The
 * file geodatabase catalog is read through a separate read-only open and cached until a write
 * drops it, and owed GeoPackage spatial indexes are built before the dataset closes.
 */
#include "datasets/store_handle.h"

#include "datasets/gdal_errors.h"
#include "datasets/gdb_catalog.h"
#include "datasets/layer_claims.h"
#include "datasets/read_cancel.h"
#include "datasets/sqlite_connection.h"
#include "datasets/text_out.h"
#include "writing/gpkg_spatial_index.h"
#include "writing/new_store_sync.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

namespace host {
namespace {

// The lock guards the map. An entry whose handle has died stays until open_store reuses the slot
// or mark_removed erases it.
struct store_registry {
    std::mutex lock;
    std::map<std::filesystem::path, std::weak_ptr<store_handle>> handles;
};

// Never destroyed: handles may outlive static destruction (GDAL goes first).
store_registry& registry()
{
    static store_registry* instance = new store_registry;
    return *instance;
}

// Limits the open to the drivers of the kind (any raster driver for raster_file), with verbose
// errors, read-only or for update. A folder has no dataset and gives null. Each dataset opened
// here is passed to watch_for_cancel.
GDALDataset* open_gdal(const std::filesystem::path& path, store_kind kind, bool update)
{
    static const char* const gdb_drivers[] = {"OpenFileGDB", nullptr};
    static const char* const sqlite_drivers[] = {"GPKG", "SQLite", nullptr};
    unsigned flags = GDAL_OF_VERBOSE_ERROR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY);
    const char* const* drivers = nullptr;
    switch (kind) {
    case store_kind::file_gdb: flags |= GDAL_OF_VECTOR; drivers = gdb_drivers; break;
    case store_kind::sqlite: flags |= GDAL_OF_VECTOR; drivers = sqlite_drivers; break;
    case store_kind::raster_file: flags |= GDAL_OF_RASTER; break;
    case store_kind::folder: return nullptr;
    }
    GDALDataset* dataset = GDALDataset::FromHandle(GDALOpenEx(path.c_str(), flags, drivers, nullptr, nullptr));
    watch_for_cancel(dataset);
    return dataset;
}

// By the effective user, as the process will write.
bool may_write_path(const std::filesystem::path& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

// may_write_ is forced true when the dataset is already open for update.
store_handle::store_handle(std::filesystem::path path, store_kind kind, GDALDataset* dataset, bool may_write,
                           bool updating)
    : path_(std::move(path)), kind_(kind), dataset_(dataset), may_write_(may_write || updating), updating_(updating)
{
}

// The update open is tried once and its outcome is cached in update_opens_, which a failed
// for_update also sets to false. A folder counts as writable whenever its path may be written.
bool store_handle::writable() const
{
    if (updating_) return true;
    if (!may_write_) return false;
    if (dataset_ == nullptr) return true; // a folder
    if (!update_opens_) {
        gdal_quiet quiet;
        GDALDataset* probe = open_gdal(path_, kind_, true);
        update_opens_ = probe != nullptr;
        if (probe != nullptr) GDALClose(GDALDataset::ToHandle(probe));
    }
    return *update_opens_;
}

bool store_handle::can_delete_layers() const
{
    if (dataset_ == nullptr || removed_ || !writable()) return false;
    if (updating_) return dataset_->TestCapability(ODsCDeleteLayer) != 0;
    // Every driver of a store that opens for update deletes its layers.
    return kind_ == store_kind::file_gdb || kind_ == store_kind::sqlite;
}

// Builds the owed indexes and commits the held rows on the current dataset before closing it, then
// closes every retired read-only dataset.
store_handle::~store_handle()
{
    gdal_quiet quiet;
    try {
        build_owed_spatial_indexes();
    } catch (const std::exception&) {
        // The rows are stored; a reader finds them without the index.
    }
    // Rows held back are the user's data: commit them with the last object.
    if (in_transaction_ && dataset_ != nullptr) (void)commit_transaction();
    if (dataset_ != nullptr) GDALClose(GDALDataset::ToHandle(dataset_));
    for (GDALDataset* old : retired_) GDALClose(GDALDataset::ToHandle(old));
}

// Each call after the first returns the same update dataset. The read-only dataset stays open in
// retired_ until the handle is destroyed or close_update runs.
GDALDataset& store_handle::for_update()
{
    if (removed_) throw std::runtime_error(path_.string() + " no longer exists");
    if (dataset_ == nullptr) throw std::runtime_error(path_.string() + " is not a store of datasets");
    if (updating_) return *dataset_;
    gdal_quiet quiet;
    GDALDataset* updated = open_gdal(path_, kind_, true);
    if (updated == nullptr) {
        update_opens_ = false;
        throw std::runtime_error(quiet.message("cannot write to " + path_.string()));
    }
    if (new_file_) keep_new_file_sync(*updated);
    // Readers of the read-only dataset let go of its layers (they resume on
    // the new one where they were): a statement left open there would hold
    // a SQLite read lock that the writer's commits cannot pass.
    for (int i = 0; i < dataset_->GetLayerCount(); ++i) {
        OGRLayer* layer = dataset_->GetLayer(i);
        if (layer == nullptr) continue;
        suspend_reader(layer);
        layer->ResetReading();
    }
    retired_.push_back(dataset_);
    dataset_ = updated;
    updating_ = true;
    may_write_ = true;
    update_opens_ = true;
    // The catalog cached from the read-only dataset is dropped, so the next catalog() reads it
    // again.
    catalog_.reset();
    return *dataset_;
}

// Only for a raster file open for update. It closes the dataset so that GDAL writes it, then
// reopens it read-only, or for update if the read-only open fails. If neither open succeeds, the
// store is marked removed and the call throws. A failure reported at close still throws, but only
// after the reopen has succeeded.
void store_handle::close_update()
{
    if (kind_ != store_kind::raster_file || !updating_ || removed_ || dataset_ == nullptr) return;
    gdal_quiet quiet;
    // Clears earlier errors, so the check after the close sees only errors raised while closing.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(dataset_));
    dataset_ = nullptr;
    updating_ = false;
    // Raster objects keep no band of a dataset between calls: the read-only
    // datasets an earlier write replaced can go too.
    for (GDALDataset* old : retired_) GDALClose(GDALDataset::ToHandle(old));
    retired_.clear();
    const bool failed = CPLGetLastErrorType() >= CE_Failure;
    // The message is taken before the reopen, whose own errors it should not include.
    const std::string failure = quiet.message("cannot write " + path_.string());
    dataset_ = open_gdal(path_, kind_, false);
    if (dataset_ == nullptr) {
        dataset_ = open_gdal(path_, kind_, true);
        updating_ = dataset_ != nullptr;
    }
    if (dataset_ == nullptr) {
        removed_ = true;
        throw std::runtime_error(quiet.message("cannot reopen " + path_.string()));
    }
    if (failed) throw std::runtime_error(failure);
}

// Only SQLite stores hold rows. A failed StartTransaction leaves in_transaction_ false, and
// row_held then counts nothing.
void store_handle::hold_rows()
{
    if (kind_ != store_kind::sqlite || in_transaction_) return;
    gdal_quiet quiet;
    in_transaction_ = for_update().StartTransaction(FALSE) == OGRERR_NONE;
    held_rows_ = 0;
}

void store_handle::row_held()
{
    if (!in_transaction_) return;
    // For example, with rows_per_commit_ at 1000, the 1000th held row commits the batch and a new
    // transaction begins.
    if (++held_rows_ >= rows_per_commit_) {
        commit_rows();
        hold_rows();
    }
}

// A SQLite store commits its open transaction, if there is one. A file geodatabase open for update
// is flushed. Other kinds, and a read-only file geodatabase, do nothing.
void store_handle::commit_rows()
{
    if (dataset_ == nullptr || removed_) return;
    gdal_quiet quiet;
    if (kind_ == store_kind::sqlite) {
        if (!in_transaction_) return;
        if (!commit_transaction())
            throw std::runtime_error(quiet.message("cannot commit the rows to " + path_.string()));
        return;
    }
    if (kind_ == store_kind::file_gdb && updating_) {
        dataset_->FlushCache(false);
        if (CPLGetLastErrorType() >= CE_Failure)
            throw std::runtime_error(quiet.message("cannot write the rows to " + path_.string()));
    }
}

// Returns whether CommitTransaction succeeded. commit_rows throws on false; the destructor ignores
// it.
bool store_handle::commit_transaction()
{
    // GDAL ends its transaction whether or not the commit succeeds.
    in_transaction_ = false;
    held_rows_ = 0;
    // GeoPackage keeps work back for the next flush: the spatial index
    // entries of rows inserted in a transaction, extents, feature counts.
    // Flushed inside the transaction it is committed with the rows; left to
    // the dataset's close it is stored one entry, and one commit, at a time.
    dataset_->FlushCache(false);
    return dataset_->CommitTransaction() == OGRERR_NONE;
}

// Records a table whose spatial index is built later by build_owed_spatial_indexes, which the
// destructor calls.
void store_handle::owe_spatial_index(std::string table, std::string geometry, std::string fid)
{
    owed_indexes_.push_back({std::move(table), std::move(geometry), std::move(fid)});
}

// Drops every owed index of the table, compared by exact name and not with same_name.
void store_handle::forget_spatial_index(std::string_view table)
{
    std::erase_if(owed_indexes_, [&](const owed_index& owed) { return owed.table == table; });
}

void store_handle::build_owed_spatial_indexes()
{
    if (owed_indexes_.empty() || dataset_ == nullptr || removed_) return;
    // Each entry is removed before its build, so a build that throws leaves the rest owed and
    // never retries the failed one.
    while (!owed_indexes_.empty()) {
        const owed_index owed = std::move(owed_indexes_.back());
        owed_indexes_.pop_back();
        // A table no longer found by name is skipped.
        if (find_layer(owed.table) != nullptr)
            build_gpkg_spatial_index(sqlite_connection(dataset_), owed.table, owed.geometry, owed.fid);
    }
}

// The snapshot stays cached until catalog_changed, for_update or edit_store drops it. A store that
// fails to open gives an empty snapshot that is not cached, so the next call tries again.
std::shared_ptr<const catalog_snapshot> store_handle::catalog() const
{
    if (kind_ != store_kind::file_gdb || dataset_ == nullptr || removed_) return nullptr;
    if (catalog_) return catalog_;
    gdal_quiet quiet;
    // What the handle wrote reaches the catalog's files only when flushed.
    if (catalog_written_ && updating_) dataset_->FlushCache(false);
    catalog_written_ = false;
    // A separate read-only open reads the catalog as it is stored, not through the handle's own
    // dataset.
    GDALDataset* fresh = open_gdal(path_, kind_, false);
    if (fresh == nullptr) return std::make_shared<const catalog_snapshot>();
    std::shared_ptr<const catalog_snapshot> read;
    try {
        read = std::make_shared<const catalog_snapshot>(read_catalog(*fresh));
    } catch (...) {
        GDALClose(GDALDataset::ToHandle(fresh));
        throw;
    }
    GDALClose(GDALDataset::ToHandle(fresh));
    catalog_ = read;
    return read;
}

// Sets catalog_written_, so the next catalog() flushes the handle's writes before it reads.
void store_handle::catalog_changed() const
{
    catalog_.reset();
    catalog_written_ = true;
}

// Runs edit on a second update dataset of the same store. The handle's own dataset first goes
// through end_transaction and has its cache flushed, so the side dataset sees the rows on disk.
// The cached catalog is dropped before the edit, and the side dataset is closed whether or not
// edit throws.
void store_handle::edit_store(const std::function<void(GDALDataset&)>& edit)
{
    GDALDataset& own = for_update();
    end_transaction();
    gdal_quiet quiet;
    own.FlushCache(false);
    GDALDataset* side = open_gdal(path_, kind_, true);
    if (side == nullptr) throw std::runtime_error(quiet.message("cannot write to " + path_.string()));
    catalog_.reset();
    try {
        edit(*side);
    } catch (...) {
        GDALClose(GDALDataset::ToHandle(side));
        throw;
    }
    GDALClose(GDALDataset::ToHandle(side));
}

// Marks the handle removed and unregisters it only when its slot has expired or still points at
// this handle, so a newer handle at the same path keeps its slot.
void store_handle::mark_removed()
{
    removed_ = true;
    std::lock_guard guard(registry().lock);
    auto found = registry().handles.find(store_key(path_));
    if (found == registry().handles.end()) return;
    const auto live = found->second.lock();
    if (!live || live.get() == this) registry().handles.erase(found);
}

// An exact name wins even after an earlier case-folded match. Otherwise the first same_name match
// is returned: 'roads' finds 'Roads' only when no layer is named exactly 'roads'.
OGRLayer* store_handle::find_layer(std::string_view name) const
{
    if (dataset_ == nullptr || removed_) return nullptr;
    OGRLayer* folded = nullptr;
    for (int i = 0; i < dataset_->GetLayerCount(); ++i) {
        OGRLayer* layer = dataset_->GetLayer(i);
        if (layer == nullptr) continue;
        if (name == layer->GetName()) return layer;
        if (folded == nullptr && same_name(name, layer->GetName())) folded = layer;
    }
    return folded;
}

std::vector<std::string> store_handle::layer_names() const
{
    std::vector<std::string> names;
    if (dataset_ == nullptr || removed_) return names;
    for (int i = 0; i < dataset_->GetLayerCount(); ++i)
        if (OGRLayer* layer = dataset_->GetLayer(i)) names.emplace_back(layer->GetName());
    return names;
}

std::vector<std::string> store_handle::feature_datasets() const
{
    std::vector<std::string> names;
    if (kind_ != store_kind::file_gdb || dataset_ == nullptr || removed_) return names;
    // From the catalog, not GDAL's groups: OpenFileGDB's groups keep
    // pointers to layers deleted through the handle.
    for (const catalog_entry& entry : catalog_entries(*this))
        if (entry.is_feature_dataset) names.push_back(entry.name);
    return names;
}

// Same rule as find_layer: the exact name first, else the first case-folded match.
std::optional<std::string> store_handle::find_feature_dataset(std::string_view name) const
{
    std::optional<std::string> folded;
    for (std::string& candidate : feature_datasets()) {
        if (candidate == name) return candidate;
        if (!folded && same_name(candidate, name)) folded = std::move(candidate);
    }
    return folded;
}

// Members come back under the names their layers have in the dataset. Catalog entries with no
// layer found are left out.
std::vector<std::string> store_handle::members_of(std::string_view feature_dataset) const
{
    std::vector<std::string> names;
    if (kind_ != store_kind::file_gdb || dataset_ == nullptr || removed_ || feature_dataset.empty()) return names;
    for (const catalog_entry& entry : catalog_entries(*this))
        if (!entry.is_feature_dataset && same_name(entry.feature_dataset, feature_dataset))
            if (OGRLayer* layer = find_layer(entry.name)) names.emplace_back(layer->GetName());
    return names;
}

// Returns the feature dataset's name as the catalog spells it. When the layer's feature dataset
// has no entry of its own, the search moves on to the next matching entry.
std::optional<std::string> store_handle::feature_dataset_of(std::string_view layer) const
{
    if (kind_ != store_kind::file_gdb || dataset_ == nullptr || removed_) return std::nullopt;
    const auto entries = catalog_entries(*this);
    for (const catalog_entry& entry : entries) {
        if (entry.is_feature_dataset || entry.feature_dataset.empty() || !same_name(entry.name, layer)) continue;
        for (const catalog_entry& fds : entries)
            if (fds.is_feature_dataset && same_name(fds.name, entry.feature_dataset)) return fds.name;
    }
    return std::nullopt;
}

// If canonicalisation fails, the lexically normal path is the key, so 'a/./b' and 'a/b' still
// share one handle.
std::filesystem::path store_key(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : key;
}

// Returns the live handle for the path when it has the same kind and is not removed; otherwise it
// opens a new one and replaces the slot. The registry lock is held across the open, so two threads
// opening one path get one handle.
std::shared_ptr<store_handle> open_store(const std::filesystem::path& path, store_kind kind)
{
    ensure_gdal_registered();
    const std::filesystem::path key = store_key(path);
    std::lock_guard guard(registry().lock);
    auto& slot = registry().handles[key];
    if (auto live = slot.lock(); live && !live->removed() && live->kind() == kind) return live;

    GDALDataset* dataset = nullptr;
    bool may_write = false;
    bool updating = false;
    const bool new_file = kind == store_kind::sqlite && take_new_sqlite_file(path);
    if (kind != store_kind::folder) {
        gdal_quiet quiet;
        // Read-only first, even where the store may be written: GDAL reads
        // faster so, and the first write reopens it for update (for_update).
        may_write = may_write_path(path);
        dataset = open_gdal(path, kind, false);
        if (dataset == nullptr && may_write) {
            // GDAL opens a GeoPackage without tables only for update.
            const std::string read_only_failure = quiet.message("");
            CPLErrorReset();
            dataset = open_gdal(path, kind, true);
            updating = dataset != nullptr;
            if (updating && new_file) keep_new_file_sync(*dataset);
            if (dataset == nullptr && !read_only_failure.empty())
                CPLError(CE_Failure, CPLE_AppDefined, "%s", read_only_failure.c_str());
        }
        if (dataset == nullptr) {
            // Erases the slot that operator[] created, so no empty entry remains for a store that
            // failed to open.
            registry().handles.erase(key);
            throw std::runtime_error(quiet.message("cannot open " + path.string()));
        }
    } else {
        may_write = may_write_path(path);
    }
    // Until the shared_ptr owns the handle, a throw while constructing it must close the dataset
    // here.
    std::unique_ptr<store_handle> owner;
    try {
        owner = std::make_unique<store_handle>(path, kind, dataset, may_write, updating);
        if (new_file) owner->mark_new_file();
    } catch (...) {
        if (dataset != nullptr) GDALClose(GDALDataset::ToHandle(dataset));
        throw;
    }
    std::shared_ptr<store_handle> made(std::move(owner));
    slot = made;
    return made;
}

} // namespace host
