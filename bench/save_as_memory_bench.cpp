// Peak memory of a raster save-as through the host-access library
// (open_raster({1}), then save_as to a GeoTIFF) against GDAL's own CreateCopy
// of the same file, each in a child process of its own whose peak resident
// size the kernel reports. A third child opens the raster and reads one
// block without saving: its peak is the baseline both are measured above.
// The data is a 10000 x 10000 float32 GeoTIFF (400 MB of cells) made once by
// the fixture generator and kept in the data folder.
//
//   save_as_memory_bench [--library path/to/sablon_nuvex.so] [--data FOLDER] [--size N]
//
// The goal: the save holds a few blocks, not the raster: its peak above the
// baseline is at most 64 MiB, four tiles of the copy's 16 MiB budget (the
// tile, GDAL's cached blocks of it in the source and in the target, and
// room), whatever the raster's size. GDAL's CreateCopy, for scale, keeps
// blocks up to its cache limit, a share of the machine's memory.
#include "bench_support.h"
#include "raster_fixture.h"

#include "dataset_object.h"
#include "raster_object.h"

#include "winc/text.h"

#include <gdal_priv.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

struct options {
    std::string library = tess::tools::default_library_path().string();
    fs::path data = TESS_BENCH_DATA_DIR;
    int size = 10000;
};

fs::path ensure_raster(const options& opts) { return tess::bench::square_geotiff(opts.data, opts.size); }

// The child's peak resident size in MiB; negative when it failed.
double peak_of(const std::function<bool()>& run)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(run() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

// Opens the raster through the library; with `target`, saves it there.
bool through_host(const options& opts, const fs::path& source, const fs::path* target)
{
    tess::host_api* host = tess::bench::bound_host(opts.library);
    if (!host) return false;
    tess::dataset_object* dataset = host->open_dataset(winc::utf8_to_utf16(source.string()));
    if (!dataset) return false;
    tess::raster_object* raster = host->open_raster(dataset, {1});
    bool ok = raster != nullptr;
    std::vector<float> corner(64 * 64);
    ok = ok && raster->select_block(0, 0, 64, 64) && raster->read_block(corner.data(), 0, 4, 64, 64);
    if (ok && target) ok = raster->save_as(winc::utf8_to_utf16(target->string()));
    if (raster) raster->destroy(1);
    dataset->destroy(1);
    return ok;
}

bool through_gdal(const fs::path& source, const fs::path& target)
{
    GDALAllRegister();
    tess::bench::dataset_ptr from(GDALDataset::Open(source.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!from || !driver) return false;
    tess::bench::dataset_ptr copy(driver->CreateCopy(target.c_str(), from.get(), FALSE, nullptr, nullptr, nullptr));
    return copy != nullptr;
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
        else return false;
    }
    return opts.size > 0;
}

} // namespace

int main(int argc, char** argv)
{
    options opts;
    if (!parse(argc, argv, opts)) {
        std::fprintf(stderr, "usage: %s [--library FILE] [--data FOLDER] [--size N]\n", argv[0]);
        return 2;
    }
    // Made in a child too: a child starts with its parent's resident pages.
    const fs::path source = opts.data / ("raster-" + std::to_string(opts.size) + ".tif");
    const double made = peak_of([&] {
        try {
            return ensure_raster(opts) == source;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make the raster: %s\n", e.what());
            return false;
        }
    });
    if (made < 0) return 1;
    const fs::path saved = opts.data / "save-as-copy.tif";
    const fs::path copied = opts.data / "create-copy.tif";
    std::error_code error;
    fs::remove(saved, error);
    fs::remove(copied, error);

    const double baseline = peak_of([&] { return through_host(opts, source, nullptr); });
    const double host_peak = peak_of([&] { return through_host(opts, source, &saved); });
    const double gdal_peak = peak_of([&] { return through_gdal(source, copied); });
    fs::remove(saved, error);
    fs::remove(copied, error);

    const double cells_mib = double(opts.size) * opts.size * 4 / (1 << 20);
    std::printf("save-as memory benchmark: %d x %d float32 (%.0f MiB of cells) to GeoTIFF\n", opts.size, opts.size,
                cells_mib);
    if (baseline < 0 || host_peak < 0 || gdal_peak < 0) {
        std::printf("  failed (baseline %s, save_as %s, CreateCopy %s)\n", baseline < 0 ? "failed" : "ok",
                    host_peak < 0 ? "failed" : "ok", gdal_peak < 0 ? "failed" : "ok");
        return 1;
    }
    const double host_extra = host_peak - baseline;
    std::printf("  peak, open and one block read     %8.1f MiB\n", baseline);
    std::printf("  peak, save_as                      %8.1f MiB (+%.1f)\n", host_peak, host_extra);
    std::printf("  peak, GDAL CreateCopy (own process) %7.1f MiB\n", gdal_peak);
    constexpr double goal_mib = 64;
    const bool bounded = host_extra <= goal_mib;
    std::printf("  save_as above baseline %.1f MiB (goal <= %.0f), %.3f of the cells; save_as / CreateCopy %.2f: %s\n",
                host_extra, goal_mib, host_extra / cells_mib, host_peak / gdal_peak, bounded ? "met" : "NOT MET");
    return bounded ? 0 : 1;
}
