// The SQLite connection behind a GeoPackage or SQLite dataset, for what GDAL
// does not offer: the host's cancel state (read_cancel.h) and SQLite's own
// reason for a failure, which GDAL's texts leave out ("failed to prepare
// SQL: ...").
#pragma once

#include <string>

class GDALDataset;
struct sqlite3;

namespace host {

// Null for datasets of other drivers.
sqlite3* sqlite_connection(GDALDataset* dataset) noexcept;

// `text`, then "; " and what SQLite said about the connection's last failure
// when it said something `text` does not hold already. Only while no thread
// of GDAL's uses the connection (GeoPackage's Arrow stream does, from its
// own thread, while the stream is open).
std::string with_sqlite_reason(std::string text, GDALDataset* dataset);

} // namespace host
