// The square GeoTIFF the raster benchmarks read and copy, made once per size
// in the benchmarks' data folder and kept for later runs.
#pragma once

#include "fixtures.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace tess::bench {

inline std::filesystem::path square_geotiff(const std::filesystem::path& folder, int size)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / ("raster-" + std::to_string(size) + ".tif");
    // Written last, so an interrupted run makes the file again.
    const std::filesystem::path marker = path.string() + ".done";
    if (!std::filesystem::exists(marker)) {
        fixtures::raster_options raster;
        raster.width = raster.height = size;
        fixtures::make_geotiff(path.string(), raster);
        if (std::FILE* done = std::fopen(marker.c_str(), "w")) std::fclose(done);
    }
    return path;
}

} // namespace tess::bench
