#include "datasets/store_handle.h"

#include "datasets/gdal_errors.h"
#include "datasets/gdb_catalog.h"
#include "datasets/text_out.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

namespace host {
namespace {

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
    return GDALDataset::FromHandle(GDALOpenEx(path.c_str(), flags, drivers, nullptr, nullptr));
}

} // namespace

store_handle::store_handle(std::filesystem::path path, store_kind kind, GDALDataset* dataset, bool writable)
    : path_(std::move(path)), kind_(kind), dataset_(dataset), writable_(writable)
{
}

store_handle::~store_handle()
{
    if (dataset_ != nullptr) {
        gdal_quiet quiet;
        GDALClose(GDALDataset::ToHandle(dataset_));
    }
}

void store_handle::mark_removed()
{
    removed_ = true;
    std::lock_guard guard(registry().lock);
    auto found = registry().handles.find(store_key(path_));
    if (found == registry().handles.end()) return;
    const auto live = found->second.lock();
    if (!live || live.get() == this) registry().handles.erase(found);
}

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
    for (catalog_entry& entry : catalog_entries(*this))
        if (entry.is_feature_dataset) names.push_back(std::move(entry.name));
    return names;
}

std::optional<std::string> store_handle::find_feature_dataset(std::string_view name) const
{
    std::optional<std::string> folded;
    for (std::string& candidate : feature_datasets()) {
        if (candidate == name) return candidate;
        if (!folded && same_name(candidate, name)) folded = std::move(candidate);
    }
    return folded;
}

std::vector<std::string> store_handle::members_of(std::string_view feature_dataset) const
{
    std::vector<std::string> names;
    if (kind_ != store_kind::file_gdb || dataset_ == nullptr || removed_ || feature_dataset.empty()) return names;
    for (const catalog_entry& entry : catalog_entries(*this))
        if (!entry.is_feature_dataset && same_name(entry.feature_dataset, feature_dataset))
            if (OGRLayer* layer = find_layer(entry.name)) names.emplace_back(layer->GetName());
    return names;
}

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

std::filesystem::path store_key(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : key;
}

std::shared_ptr<store_handle> open_store(const std::filesystem::path& path, store_kind kind)
{
    ensure_gdal_registered();
    const std::filesystem::path key = store_key(path);
    std::lock_guard guard(registry().lock);
    auto& slot = registry().handles[key];
    if (auto live = slot.lock(); live && !live->removed() && live->kind() == kind) return live;

    GDALDataset* dataset = nullptr;
    bool writable = false;
    if (kind != store_kind::folder) {
        gdal_quiet quiet;
        // Update mode when the store allows it, so that writers and deletes
        // share this handle; opening for update changes nothing on disk.
        const bool may_write = kind != store_kind::raster_file && ::access(path.c_str(), W_OK) == 0;
        if (may_write) dataset = open_gdal(path, kind, true);
        writable = dataset != nullptr;
        if (dataset == nullptr) {
            CPLErrorReset();
            dataset = open_gdal(path, kind, false);
        }
        if (dataset == nullptr) {
            registry().handles.erase(key);
            throw std::runtime_error(quiet.message("cannot open " + path.string()));
        }
    } else {
        writable = ::access(path.c_str(), W_OK) == 0;
    }
    std::unique_ptr<store_handle> owner;
    try {
        owner = std::make_unique<store_handle>(path, kind, dataset, writable);
    } catch (...) {
        if (dataset != nullptr) GDALClose(GDALDataset::ToHandle(dataset));
        throw;
    }
    std::shared_ptr<store_handle> made(std::move(owner));
    slot = made;
    return made;
}

} // namespace host
