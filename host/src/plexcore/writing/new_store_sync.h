// GDAL makes a new GeoPackage or SQLite file with SQLite's syncing off
// (PRAGMA synchronous = OFF) for as long as the dataset that created it is
// open: nothing in a new file is worth a disk flush at every commit. The
// sqlite workspace factory closes that dataset, and the store handle that
// opens the file next would sync every commit; so the factory notes the new
// file and that handle keeps GDAL's setting on its update-mode datasets.
// OGR_SQLITE_SYNCHRONOUS, when set, decides instead, as it does for GDAL.
#pragma once

#include <filesystem>

class GDALDataset;

namespace host {

// The factory has just made `path`.
void note_new_sqlite_file(const std::filesystem::path& path);

// Whether `path` was made by the factory and not opened since; the note is
// used up.
bool take_new_sqlite_file(const std::filesystem::path& path);

// GDAL's setting for a new file on an update-mode dataset of it.
void keep_new_file_sync(GDALDataset& dataset);

} // namespace host
