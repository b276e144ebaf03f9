// The R-tree spatial index of a GeoPackage feature table, built in one pass
// after its rows are loaded. Kept current row by row (the triggers GDAL
// writes), an index costs most of a bulk load; packed from the finished table
// it costs a sort. The result is the standard form: the extension's R-tree
// table, its row in gpkg_extensions and its triggers, as GDAL makes them, so
// every GeoPackage reader uses the index and later edits keep it current.
#pragma once

#include <string>

struct sqlite3;

namespace host {

// Builds "rtree_<table>_<geometry>" over every row whose geometry is neither
// null nor empty, in one savepoint: nothing of it stays when it fails.
// `connection` is GDAL's own (its ST_ functions give each row's box, as the
// triggers do). Throws std::runtime_error with SQLite's text.
void build_gpkg_spatial_index(sqlite3* connection, const std::string& table, const std::string& geometry,
                              const std::string& fid);

} // namespace host
