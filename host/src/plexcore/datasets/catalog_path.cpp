/*
 * Turns a catalog path into the host object it names. open_catalog_path converts the UTF-16 path
 * to UTF-8, trims trailing slashes and normalizes it. A path that exists on disk goes to
 * open_existing, which opens a workspace for a directory or a SQLite-named file, or a raster
 * dataset for a raster file. Otherwise the path is split at its nearest existing ancestor, which
 * is taken as the store, and open_inside looks up the remaining elements in it as a feature
 * dataset, mosaic, layer or raster. S_FALSE with null means the path names nothing the host opens.
 */
#include "datasets/catalog_path.h"

#include "datasets/feature_dataset_object.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "rasters/datasets/raster_dataset_object.h"
#include "datasets/store_handle.h"
#include "datasets/text_out.h"
#include "datasets/workspace_object.h"
#include "rasters/mosaics/mosaic_dataset_object.h"
#include "rasters/mosaics/mosaic_definition.h"
#include "rasters/raster_store.h"

#include <vector>

namespace host {
namespace {

// Every directory opens as a workspace: a file geodatabase when its name says so, otherwise a
// plain folder.
HRESULT open_existing(const std::filesystem::path& path, const std::string& text, IUnknown** out)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        const store_kind kind = is_gdb_name(path) ? store_kind::file_gdb : store_kind::folder;
        return open_workspace(open_store(path, kind), text, IID_IUnknown, reinterpret_cast<void**>(out));
    }
    // If status fails, the returned status is neither a directory nor a regular file, so the path
    // ends here with S_FALSE.
    if (!std::filesystem::is_regular_file(status)) return S_FALSE;
    // The SQLite name is tested before the raster check, so a SQLite-named file always opens as a
    // workspace and never as a raster.
    if (is_sqlite_name(path))
        return open_workspace(open_store(path, store_kind::sqlite), text, IID_IUnknown,
                              reinterpret_cast<void**>(out));
    if (!is_raster_file(path)) return S_FALSE;
    return open_raster_dataset(raster_store::open_file(path), IID_IUnknown, reinterpret_cast<void**>(out));
}

// `inside` holds the elements below the store, outermost first:
// [name] or, in a file geodatabase, [feature dataset, name].
HRESULT open_inside(const std::filesystem::path& store_path, const std::vector<std::string>& inside,
                    IUnknown** out)
{
    const bool gdb = is_gdb_name(store_path);
    std::error_code error;
    // The store must exist and be of the right kind: a geodatabase directory, or a regular file
    // with a SQLite name.
    if (gdb ? !std::filesystem::is_directory(store_path, error)
            : !(is_sqlite_name(store_path) && std::filesystem::is_regular_file(store_path, error)))
        return S_FALSE;
    // A geodatabase allows two levels below the store, SQLite only one; for example, ["roads",
    // "streets"] under a .gpkg gives S_FALSE.
    if (inside.size() > (gdb ? 2u : 1u)) return S_FALSE;
    auto store = open_store(store_path, gdb ? store_kind::file_gdb : store_kind::sqlite);
    void** target = reinterpret_cast<void**>(out);

    if (inside.size() == 2) {
        const auto fds = store->find_feature_dataset(inside[0]);
        if (!fds) return S_FALSE;
        // The member is opened under the name the store lists, not the spelling the caller gave,
        // which same_name only has to match.
        for (const std::string& member : store->members_of(*fds))
            if (same_name(member, inside[1])) return open_layer_dataset(store, member, IID_IUnknown, target);
        return S_FALSE;
    }
    // A single element is tried as a feature dataset first, then as a mosaic (geodatabase only),
    // then as a layer, then as a geodatabase raster; the first match wins.
    if (const auto fds = store->find_feature_dataset(inside[0]))
        return open_feature_dataset(store, *fds, IID_IUnknown, target);
    // A mosaic's catalog has the mosaic's name: the name opens the mosaic.
    if (gdb) {
        if (const auto mosaic = find_gdb_mosaic(store_path, inside[0]))
            return open_mosaic_dataset(store, *mosaic, IID_IUnknown, target);
    }
    // Names are unique in a geodatabase, so a feature class inside a feature
    // dataset opens by its name alone too.
    if (store->find_layer(inside[0]) != nullptr) return open_layer_dataset(store, inside[0], IID_IUnknown, target);
    if (gdb) {
        if (auto raster = raster_store::open_gdb_raster(store_path, inside[0]))
            return open_raster_dataset(std::move(raster), IID_IUnknown, target);
    }
    return S_FALSE;
}

} // namespace

HRESULT open_catalog_path(std::u16string_view path, IUnknown** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&]() -> HRESULT {
        bool ok = false;
        std::string text = winc::utf16_to_utf8(path, &ok);
        if (!ok) return report_failure(E_INVALIDARG, u"the catalog path is not valid text");
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        if (text.empty()) return S_FALSE;
        const std::filesystem::path full = std::filesystem::path(text).lexically_normal();

        std::error_code error;
        if (std::filesystem::exists(full, error)) return open_existing(full, text, out);

        // The nearest existing ancestor must be the store; the rest names
        // something inside it.
        std::vector<std::string> inside;
        std::filesystem::path store = full;
        // Walking up moves each missing element to the front of `inside`: for
        // /data/x.gdb/roads/streets with only /data/x.gdb existing, the loop ends with store
        // /data/x.gdb and inside ["roads", "streets"].
        while (!store.empty() && !std::filesystem::exists(store, error)) {
            if (store.filename().empty() || store == store.root_path()) return S_FALSE;
            inside.insert(inside.begin(), store.filename().string());
            store = store.parent_path();
        }
        // A relative path none of whose ancestors exists ends with an empty store and opens
        // nothing.
        if (store.empty() || inside.empty()) return S_FALSE;
        return open_inside(store, inside, out);
    });
}

} // namespace host
