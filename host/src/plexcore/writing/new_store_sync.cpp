/*
 * Keeps a process-wide set of SQLite files the factory has just created, keyed by store_key, so
 * that the next handle opening one can keep syncing off. note_new_sqlite_file adds a path and
 * take_new_sqlite_file removes it, so each note is used at most once. Both hold the set's mutex.
 */
#include "writing/new_store_sync.h"

#include "datasets/sqlite_connection.h"
#include "datasets/store_handle.h"

#include <cpl_conv.h>
#include <sqlite3.h>

#include <mutex>
#include <set>

namespace host {
namespace {

struct new_files {
    std::mutex lock;
    std::set<std::filesystem::path> paths;
};

// Never destroyed, like the store registry.
new_files& noted()
{
    // The set is leaked on purpose, so calls made during static destruction still find it.
    static new_files* instance = new new_files;
    return *instance;
}

} // namespace

void note_new_sqlite_file(const std::filesystem::path& path)
{
    std::lock_guard guard(noted().lock);
    noted().paths.insert(store_key(path));
}

bool take_new_sqlite_file(const std::filesystem::path& path)
{
    std::lock_guard guard(noted().lock);
    return noted().paths.erase(store_key(path)) > 0;
}

void keep_new_file_sync(GDALDataset& dataset)
{
    if (CPLGetConfigOption("OGR_SQLITE_SYNCHRONOUS", nullptr) != nullptr) return;
    if (sqlite3* connection = sqlite_connection(&dataset))
        sqlite3_exec(connection, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

} // namespace host
