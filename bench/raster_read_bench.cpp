// Times reading a raster through the host-access library (`api`,
// open_raster({1}), then select_block/read_block in slices of 256 rows into
// doubles, as the R side reads a window) against one GDAL RasterIO of the
// window into GDT_Float64. The data is a 4000 x 4000 float32 GeoTIFF made
// once by the fixture generator and kept in the data folder.
//
//   raster_read_bench [--library path/to/sablon_nuvex.so] [--data FOLDER] [--size N] [--repeat N]
//
// Each figure is the median of --repeat runs (5); every run opens the file
// afresh and touches its buffer before the clock starts. The ratio is
// time(read_block) / time(RasterIO); the goal is 1.5 or less.
#include "bench_support.h"
#include "raster_fixture.h"

#include "dataset_object.h"
#include "raster_object.h"

#include "winc/text.h"

#include <gdal_priv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct options {
    std::string library = tess::tools::default_library_path().string();
    fs::path data = TESS_BENCH_DATA_DIR;
    int size = 4000;
    int repeat = 5;
};

constexpr int slice_rows = 256;

fs::path ensure_raster(const options& opts) { return tess::bench::square_geotiff(opts.data, opts.size); }

// Seconds of one run; negative when it failed. `cells` is touched first.
double through_host(tess::host_api& host, const fs::path& path, std::vector<double>& cells, int size)
{
    std::fill(cells.begin(), cells.end(), 0.0);
    const auto start = clock_type::now();
    tess::dataset_object* dataset = host.open_dataset(winc::utf8_to_utf16(path.string()));
    if (!dataset) return -1;
    tess::raster_object* raster = host.open_raster(dataset, {1});
    bool ok = raster != nullptr;
    for (int y = 0; ok && y < size; y += slice_rows) {
        const int rows = std::min(slice_rows, size - y);
        ok = raster->select_block(0, y, rows, size) &&
             raster->read_block(cells.data() + std::size_t(y) * size, 0, 8, rows, size);
    }
    if (raster) {
        raster->release_block();
        raster->destroy(1);
    }
    dataset->destroy(1);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    return ok ? seconds : -1;
}

double through_gdal(const fs::path& path, std::vector<double>& cells, int size)
{
    std::fill(cells.begin(), cells.end(), 0.0);
    const auto start = clock_type::now();
    tess::bench::dataset_ptr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!ds) return -1;
    const bool ok = ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, size, size, cells.data(), size, size,
                                                   GDT_Float64, 0, 0, nullptr) == CE_None;
    ds.reset();
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    return ok ? seconds : -1;
}

double median_of(int repeat, const std::function<double()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const double t = run();
        if (t < 0) return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool parse(int argc, char** argv, options& opts)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* next = argv[++i];
        if (arg == "--library") opts.library = next;
        else if (arg == "--data") opts.data = next;
        else if (arg == "--size") opts.size = std::atoi(next);
        else if (arg == "--repeat") opts.repeat = std::atoi(next);
        else return false;
    }
    return opts.size > 0 && opts.repeat > 0;
}

} // namespace

int main(int argc, char** argv)
{
    options opts;
    if (!parse(argc, argv, opts)) {
        std::fprintf(stderr, "usage: %s [--library FILE] [--data FOLDER] [--size N] [--repeat N]\n", argv[0]);
        return 2;
    }
    tess::host_api* host = tess::bench::bound_host(opts.library);
    if (!host) return 1;
    GDALAllRegister();
    fs::path path;
    try {
        path = ensure_raster(opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the raster: %s\n", e.what());
        return 1;
    }
    std::vector<double> mine(std::size_t(opts.size) * opts.size), theirs(mine.size());
    const double host_time = median_of(opts.repeat, [&] { return through_host(*host, path, mine, opts.size); });
    const double gdal_time = median_of(opts.repeat, [&] { return through_gdal(path, theirs, opts.size); });
    std::printf("raster read benchmark: %d x %d float32 into doubles, median of %d\n", opts.size, opts.size,
                opts.repeat);
    if (host_time < 0 || gdal_time < 0) {
        std::printf("  failed (host %s, GDAL %s)\n", host_time < 0 ? "failed" : "ok", gdal_time < 0 ? "failed" : "ok");
        return 1;
    }
    const bool same = mine == theirs;
    std::printf("  open_raster + read_block (256-row slices) %8.3f s\n", host_time);
    std::printf("  GDAL RasterIO into Float64                %8.3f s\n", gdal_time);
    std::printf("  ratio (time) %.2f (goal <= 1.5); cells %s\n", host_time / gdal_time, same ? "equal" : "DIFFER");
    return same ? 0 : 1;
}
