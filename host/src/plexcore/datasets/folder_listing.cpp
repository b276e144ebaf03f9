/*
 * Lists the entries of one folder that the host treats as datasets: directories named .gdb, plus
 * .gpkg and .sqlite files, as containers; and other files GDAL identifies as rasters, as raster
 * datasets. Containers come first, then rasters, each group sorted with name_before.
 */
#include "datasets/catalog_path.h"

#include "datasets/gdal_errors.h"
#include "datasets/text_out.h"

#include "stelmar/dataset.h"

#include <gdal.h>

#include <algorithm>
#include <array>

namespace host {
namespace {

bool ends_with_folded(std::string_view text, std::string_view ending)
{
    // The length check comes first, so substr is never asked for more than the text holds. The
    // tail is then compared with same_name.
    return text.size() >= ending.size() && same_name(text.substr(text.size() - ending.size()), ending);
}

// Files that only accompany a raster; GDAL would identify some of them.
constexpr std::array side_file_endings{".aux.xml", ".aux", ".ovr", ".rrd", ".tfw", ".tifw", ".wld", ".jgw",
                                       ".pgw", ".prj", ".xml", ".msk", ".hdr", ".lock"};

} // namespace

bool is_gdb_name(const std::filesystem::path& path)
{
    return ends_with_folded(path.filename().string(), ".gdb");
}

bool is_sqlite_name(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return ends_with_folded(name, ".gpkg") || ends_with_folded(name, ".sqlite");
}

bool is_raster_file(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    // Empty names and names starting with a dot are never offered as rasters.
    if (name.empty() || name.front() == '.') return false;
    // Side files are rejected by name before GDAL is asked, e.g. "scene.tif.aux.xml" ends with
    // ".aux.xml" and is skipped.
    if (std::ranges::any_of(side_file_endings, [&](std::string_view e) { return ends_with_folded(name, e); }))
        return false;
    ensure_gdal_registered();
    gdal_quiet quiet;
    // Drivers must be registered before this identify call. It only probes the file, and its
    // failure messages are silenced.
    return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
}

std::vector<named_type> folder_children(const std::filesystem::path& folder)
{
    std::vector<named_type> containers, rasters;
    std::error_code error;
    // The error_code overload means an unreadable folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code status_error;
        const std::string name = entry.path().filename().string();
        // Each entry has its own error code, so an entry whose status cannot be read counts as
        // neither directory nor file and is skipped.
        if (entry.is_directory(status_error)) {
            if (is_gdb_name(entry.path())) containers.push_back({name, stelmar::dataset_type::container});
        } else if (entry.is_regular_file(status_error)) {
            if (is_sqlite_name(entry.path())) containers.push_back({name, stelmar::dataset_type::container});
            else if (is_raster_file(entry.path())) rasters.push_back({name, stelmar::dataset_type::raster_dataset});
        }
    }
    const auto by_name = [](const named_type& a, const named_type& b) { return name_before(a.name, b.name); };
    std::ranges::sort(containers, by_name);
    std::ranges::sort(rasters, by_name);
    // Rasters are appended after the containers, so the two sorted groups stay separate.
    containers.insert(containers.end(), rasters.begin(), rasters.end());
    return containers;
}

} // namespace host
