// Counts the commits SQLite makes per database file, on every connection the
// process opens after watch() (GDAL's included: the library is shared). A
// commit of a write transaction in rollback-journal mode, the mode GDAL's
// GeoPackages use, ends by deleting the journal; a file system between SQLite
// and the disk counts those deletions. (A commit hook would need the
// connection, which GDAL keeps, and automatic extensions are reset whenever
// GDAL closes a GeoPackage.)
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace host_test {

class sqlite_commits {
public:
    // Connections opened from now on are watched.
    static void watch()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            state().base = sqlite3_vfs_find(nullptr);
            static sqlite3_vfs counting = *state().base;
            counting.zName = "commit-counting";
            counting.pNext = nullptr;
            counting.xDelete = &on_delete;
            sqlite3_vfs_register(&counting, 1);
        });
    }

    // Commits into `file` since the process started watching.
    static long of(const std::filesystem::path& file)
    {
        std::error_code error;
        const std::string key = std::filesystem::weakly_canonical(file, error).string();
        std::lock_guard guard(state().lock);
        const auto found = state().counts.find(key);
        return found == state().counts.end() ? 0 : found->second;
    }

private:
    struct counters {
        sqlite3_vfs* base = nullptr;
        std::mutex lock;
        std::map<std::string, long> counts;
    };
    static counters& state()
    {
        static counters instance;
        return instance;
    }

    static int on_delete(sqlite3_vfs*, const char* name, int sync_directory)
    {
        constexpr std::string_view journal = "-journal";
        const std::string_view deleted(name != nullptr ? name : "");
        if (deleted.ends_with(journal)) {
            std::error_code error;
            const std::string key =
                std::filesystem::weakly_canonical(std::string(deleted.substr(0, deleted.size() - journal.size())), error)
                    .string();
            std::lock_guard guard(state().lock);
            ++state().counts[key];
        }
        return state().base->xDelete(state().base, name, sync_directory);
    }
};

} // namespace host_test
