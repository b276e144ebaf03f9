/*
 * Takes the sqlite3 handle only from GDAL's GPKG and SQLite drivers, and appends SQLite's last
 * error message to a failure text.
 */
#include "datasets/sqlite_connection.h"

#include <gdal_priv.h>
#include <sqlite3.h>

#include <string_view>

namespace host {

sqlite3* sqlite_connection(GDALDataset* dataset) noexcept
{
    // Other drivers answer the handle's name with handles of their own.
    GDALDriver* driver = dataset != nullptr ? dataset->GetDriver() : nullptr;
    const std::string_view name = driver != nullptr ? driver->GetDescription() : "";
    if (name != "GPKG" && name != "SQLite") return nullptr;
    return static_cast<sqlite3*>(dataset->GetInternalHandle("SQLITE_HANDLE"));
}

std::string with_sqlite_reason(std::string text, GDALDataset* dataset)
{
    sqlite3* connection = sqlite_connection(dataset);
    // SQLITE_OK means the connection holds no failure, so the text is returned unchanged.
    if (connection == nullptr || sqlite3_errcode(connection) == SQLITE_OK) return text;
    const char* reason = sqlite3_errmsg(connection);
    // An empty reason, or one the text already quotes, would add nothing or repeat itself.
    if (reason == nullptr || *reason == '\0' || text.find(reason) != std::string::npos) return text;
    return text + "; " + reason;
}

} // namespace host
