// Times a table selection through the host-access library (`api`, then
// dataset_object::select, as the R side calls it) against GDAL's own ways of
// reading the same rows: its Arrow array stream and a plain feature loop.
// The data is a point feature class of a million rows with an integer, a
// double, a string and a date field, in a GeoPackage and in a file
// geodatabase, made once and kept in the data folder.
//
//   select_bench [--library path/to/sablon_nuvex.so] [--data FOLDER] [--rows N] [--repeat N]
//                [--driver GPKG|OpenFileGDB] [--only select] [--format 0|1]
//
// --format with --only select times one geometry format alone, for profiles.
// Each figure is the best of --repeat rounds (3), a round running every
// reader once in turn. Ratios are times: select over arrow, select over loop;
// above 1 the selection is slower.
#include "fixtures.h"
#include "bench_support.h"

#include "column_record.h"
#include "selected_records.h"
#include "dataset_object.h"

#include "winc/platform.h"
#include "winc/propvariant.h"
#include "winc/text.h"

#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_api.h>
#include <ogr_recordbatch.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct store {
    const char* label;
    const char* driver;
    const char* file;
};
constexpr store stores[] = {{"GeoPackage", "GPKG", "points.gpkg"}, {"file gdb", "OpenFileGDB", "points.gdb"}};

struct options {
    std::string library = tess::tools::default_library_path().string();
    fs::path data = TESS_BENCH_DATA_DIR;
    int rows = 1'000'000;
    int repeat = 3;
    std::string driver;    // only the store of this driver
    bool select_only = false;
    int format = -1;       // only this geometry format (0 or 1); -1 both
};

// A store is made once per row count; the marker is written only after the
// store is complete, so an interrupted run makes it afresh.
fs::path ensure_store(const options& opts, const store& s)
{
    const fs::path folder = opts.data / std::to_string(opts.rows);
    const fs::path path = folder / s.file;
    const fs::path marker = folder / (std::string(s.file) + ".complete");
    if (fs::exists(marker)) return path;
    fs::create_directories(folder);
    fs::remove_all(path);
    std::printf("making %s with %d rows at %s ...\n", s.label, opts.rows, path.c_str());
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    fixtures::make_point_rows(path.string(), s.driver, opts.rows);
    std::ofstream(marker) << opts.rows << "\n";
    std::printf("  made in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return path;
}

// The best time of the runs of a reader, which gives the rows it read
// (negative: it failed, with a message already printed).
struct timing {
    double seconds = -1;
    long long rows = -1;
    double rows_per_second() const { return seconds > 0 ? double(rows) / seconds : 0; }
    bool ok() const { return rows >= 0 && seconds > 0; }
};

// `repeat` rounds, each running every reader once in turn: a machine that
// slows down for a while slows all of them alike, so that the ratios of one
// run compare readers timed side by side, not seconds apart. A reader that
// fails is not run again.
std::vector<timing> best_of_rounds(int repeat, const std::vector<std::function<long long()>>& runs)
{
    std::vector<timing> best(runs.size());
    std::vector<bool> failed(runs.size(), false);
    for (int round = 0; round < repeat; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (failed[i]) continue;
            const auto start = std::chrono::steady_clock::now();
            const long long rows = runs[i]();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (rows < 0) {
                failed[i] = true;
                best[i] = {};
                continue;
            }
            if (best[i].seconds < 0 || seconds < best[i].seconds) best[i] = {seconds, rows};
        }
    }
    return best;
}

// ---- the host-access library

using tess::bench::free_records;
using tess::bench::rows_of;

long long select_rows(tess::host_api& host, const fs::path& store_path, int geometry_format)
{
    const std::u16string path = winc::utf8_to_utf16((store_path / "points").string());
    tess::dataset_object* object = host.open_dataset(path);
    if (!object) {
        std::fprintf(stderr, "cannot open %s: %s\n", store_path.c_str(),
                     winc::utf16_to_utf8(host.last_error()).c_str());
        return -1;
    }
    const std::vector<tess::wide_string> fields = {u"count", u"value", u"name", u"day", u"Shape"};
    std::vector<tess::column_record*> records = object->select(fields, u"", false, {}, false, geometry_format);
    object->destroy(1);
    if (records.size() != fields.size()) {
        std::fprintf(stderr, "select gave %zu columns: %s\n", records.size(),
                     winc::utf16_to_utf8(host.last_error()).c_str());
        free_records(records);
        return -1;
    }
    const long long rows = rows_of(*records[0]);
    for (const tess::column_record* record : records) {
        if (rows_of(*record) != rows) {
            std::fprintf(stderr, "columns of unequal length\n");
            free_records(records);
            return -1;
        }
    }
    free_records(records);
    return rows;
}

// ---- GDAL

using tess::bench::dataset_ptr;

OGRLayer* open_points(const fs::path& path, dataset_ptr& ds)
{
    ds.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds ? ds->GetLayerByName("points") : nullptr;
    if (!layer) std::fprintf(stderr, "GDAL cannot open %s\n", path.c_str());
    return layer;
}

// Every batch of the stream, with the fields the selection reads and the
// geometry as WKB; the FID is left out as the selection leaves it out.
long long arrow_rows(const fs::path& path)
{
    dataset_ptr ds;
    OGRLayer* layer = open_points(path, ds);
    if (!layer) return -1;
    const char* stream_options[] = {"INCLUDE_FID=NO", nullptr};
    ArrowArrayStream stream{};
    if (!OGR_L_GetArrowStream(OGRLayer::ToHandle(layer), &stream, const_cast<char**>(stream_options))) {
        std::fprintf(stderr, "no Arrow stream for %s\n", path.c_str());
        return -1;
    }
    ArrowSchema schema{};
    if (stream.get_schema(&stream, &schema) == 0 && schema.release) schema.release(&schema);
    long long rows = 0;
    for (;;) {
        ArrowArray batch{};
        if (stream.get_next(&stream, &batch) != 0) {
            std::fprintf(stderr, "Arrow stream failed: %s\n", stream.get_last_error(&stream));
            rows = -1;
            break;
        }
        if (!batch.release) break;
        rows += batch.length;
        batch.release(&batch);
    }
    stream.release(&stream);
    return rows;
}

// Each feature's fields read as the selection reads them: the string copied
// out, the point's coordinates taken.
long long loop_rows(const fs::path& path)
{
    dataset_ptr ds;
    OGRLayer* layer = open_points(path, ds);
    if (!layer) return -1;
    OGRFeatureDefn* definition = layer->GetLayerDefn();
    const int count = definition->GetFieldIndex("count");
    const int value = definition->GetFieldIndex("value");
    const int name = definition->GetFieldIndex("name");
    const int day = definition->GetFieldIndex("day");
    long long rows = 0;
    double sum = 0;
    std::string text;
    layer->ResetReading();
    while (OGRFeature* feature = layer->GetNextFeature()) {
        sum += feature->GetFieldAsInteger(count) + feature->GetFieldAsDouble(value);
        text = feature->GetFieldAsString(name);
        int year = 0, month = 0, day_of_month = 0, hour = 0, minute = 0, zone = 0;
        float second = 0;
        feature->GetFieldAsDateTime(day, &year, &month, &day_of_month, &hour, &minute, &second, &zone);
        if (const OGRGeometry* geometry = feature->GetGeometryRef()) {
            if (wkbFlatten(geometry->getGeometryType()) == wkbPoint) sum += geometry->toPoint()->getX();
        }
        sum += double(text.size() + year);
        OGRFeature::DestroyFeature(feature);
        ++rows;
    }
    // Keeps the reads from being optimised away.
    if (sum == -1) std::printf("%g\n", sum);
    return rows;
}

bool parse(int argc, char** argv, options& opts)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* next = argv[++i];
        if (arg == "--library") opts.library = next;
        else if (arg == "--data") opts.data = next;
        else if (arg == "--rows") opts.rows = std::atoi(next);
        else if (arg == "--repeat") opts.repeat = std::atoi(next);
        else if (arg == "--driver") opts.driver = next;
        else if (arg == "--only") opts.select_only = std::string(next) == "select";
        else if (arg == "--format") opts.format = std::atoi(next);
        else return false;
    }
    return opts.rows > 0 && opts.repeat > 0 && opts.format >= -1 && opts.format <= 1 &&
           (opts.format == -1 || opts.select_only);
}

void print_line(const char* what, const timing& t)
{
    if (!t.ok()) {
        std::printf("  %-24s failed\n", what);
        return;
    }
    std::printf("  %-24s %9lld rows %8.3f s %12.0f rows/s\n", what, t.rows, t.seconds, t.rows_per_second());
}

} // namespace

int main(int argc, char** argv)
{
    options opts;
    if (!parse(argc, argv, opts)) {
        std::fprintf(stderr, "usage: %s [--library FILE] [--data FOLDER] [--rows N] [--repeat N] [--driver GPKG|OpenFileGDB] [--only select] [--format 0|1]\n", argv[0]);
        return 2;
    }
    tess::host_api* host = tess::bench::bound_host(opts.library);
    if (!host) return 1;
    GDALAllRegister();

    bool all_ok = true;
    std::printf("select benchmark: %d rows (count, value, name, day, point Shape), best of %d\n", opts.rows,
                opts.repeat);
    for (const store& s : stores) {
        if (!opts.driver.empty() && opts.driver != s.driver) continue;
        fs::path path;
        try {
            path = ensure_store(opts, s);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make %s: %s\n", s.label, e.what());
            return 1;
        }
        std::vector<std::function<long long()>> runs = {
            [&] { return opts.format == 1 ? 0 : select_rows(*host, path, 0); },
            [&] { return opts.format == 0 ? 0 : select_rows(*host, path, 1); }};
        if (!opts.select_only) {
            runs.push_back([&] { return arrow_rows(path); });
            runs.push_back([&] { return loop_rows(path); });
        }
        const std::vector<timing> times = best_of_rounds(opts.repeat, runs);
        const timing& coordinates = times[0];
        const timing& wkb = times[1];
        if (opts.select_only) {
            if (opts.format != 1) print_line("select, coordinates (0)", coordinates);
            if (opts.format != 0) print_line("select, WKB (1)", wkb);
            continue;
        }
        const timing& arrow = times[2];
        const timing& loop = times[3];
        std::printf("%s (%s)\n", s.label, path.c_str());
        print_line("select, coordinates (0)", coordinates);
        print_line("select, WKB (1)", wkb);
        print_line("OGR Arrow stream", arrow);
        print_line("OGR feature loop", loop);
        if (coordinates.ok() && wkb.ok() && arrow.ok() && loop.ok()) {
            std::printf("  ratios (time): select/arrow %.2f (coordinates) %.2f (WKB); "
                        "select/loop %.2f (coordinates) %.2f (WKB)\n",
                        coordinates.seconds / arrow.seconds, wkb.seconds / arrow.seconds,
                        coordinates.seconds / loop.seconds, wkb.seconds / loop.seconds);
        }
        for (const timing* t : {&coordinates, &wkb, &arrow, &loop}) {
            all_ok = all_ok && t->ok() && t->rows == opts.rows;
        }
    }
    return all_ok ? 0 : 1;
}
