// Rasters over the real stand-in host: the fixture folder, raster objects
// held as the R side holds them, and plain GDAL's view of what was written.
#pragma once

#include "entry/nuvex_host_api.h"
#include "opened_dataset.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tess {

struct raster_holder {
    void operator()(raster_object* raster) const { raster->destroy(1); }
};
using raster_ptr = std::unique_ptr<raster_object, raster_holder>;

struct dataset_holder {
    void operator()(dataset_object* dataset) const { dataset->destroy(1); }
};
using dataset_ptr = std::unique_ptr<dataset_object, dataset_holder>;

inline raster_ptr open_raster_at(const std::filesystem::path& path, const std::vector<int32_t>& bands)
{
    opened_dataset dataset(wide(path));
    if (!dataset) return nullptr;
    return raster_ptr(nuvex_host_api_object()->open_raster(dataset.object, bands));
}

// tess-readback's form of a file: "raster" its cells, "bands" what its bands
// mean ("failed: ..." when it cannot be read).
inline std::string read_back(const std::filesystem::path& file, const std::string& form = "raster")
{
    const std::string command = std::string(TESS_READBACK_TOOL) + " " + form + " '" + file.string() + "' 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        if (pclose(pipe) != 0) return "failed: " + text;
    }
    return text;
}

class raster_folder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("host-rasters-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        const std::string command =
            std::string(TESS_FIXTURES_TOOL) + " raster-set '" + folder_.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static std::filesystem::path at(const std::string& inside) { return folder_ / inside; }

    static inline std::filesystem::path folder_;
};

} // namespace tess
