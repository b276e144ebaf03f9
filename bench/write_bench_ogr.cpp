// Times writing a million points with an integer, a double and a string field
// through the host-access library's table writer (`api`, create_table and the
// writer's row loop, as tess_write drives it, without R) against a plain OGR
// feature loop writing the same rows, into a new GeoPackage and a new file
// geodatabase. Spatial index: each side's default, and for the GeoPackage
// also both without one (the host is asked through TESS_HOST_SPATIAL_INDEX=NO;
// whether each written file has an index is checked and printed, so a side
// that could not be asked shows as such).
//
//   write_bench_ogr [--library path/to/sablon_nuvex.so] [--data FOLDER] [--rows N] [--repeat N]
//                   [--only GPKG|OpenFileGDB]
//
// Both sides write the same table: the OGR loop defines its fields as the
// host defines the writer's (a String of length 0 gets 255 characters, which
// GDAL checks per row), and after the timing every row of the two files is
// compared, values and points.
//
// Each figure is the median of --repeat runs (3), the two sides taking turns.
// The ratio is writer time over OGR time; above 1 the writer is slower.
#include "bench_support.h"

#include "table_writer.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/text.h"

#include <gdal.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct store {
    const char* label;
    const char* driver;
    const char* file;
    bool index_option; // the driver can be asked to leave the spatial index out
};
constexpr store stores[] = {{"GeoPackage", "GPKG", "points.gpkg", true},
                            {"file gdb", "OpenFileGDB", "points.gdb", false}};

struct options {
    std::string library = tess::tools::default_library_path().string();
    fs::path data = TESS_BENCH_DATA_DIR;
    int rows = 1'000'000;
    int repeat = 3;
    std::string only; // one driver's stores only (profiling)
};

// The rows both sides write.
struct point_rows {
    explicit point_rows(int n)
    {
        for (int i = 0; i < n; ++i) {
            id.push_back(i + 1);
            value.push_back(i * 0.25);
            name.push_back(u"point " + winc::utf8_to_utf16(std::to_string(i)));
            x.push_back(-117 + (i % 1000) * 0.001);
            y.push_back(34 + (i / 1000) * 0.001);
        }
    }
    size_t size() const { return id.size(); }
    std::vector<int> id;
    std::vector<double> value;
    std::vector<std::u16string> name;
    std::vector<double> x, y;
};

// ---- the host-access library's writer

struct destroys {
    void operator()(tess::table_writer* w) const { w->destroy(1); }
};

bool writer_write(tess::host_api& host, const fs::path& target, const point_rows& rows)
{
    tess::shape_spec shape;
    shape.geometry_spec = "Point";
    shape.sr.wkid = 4326;
    std::unique_ptr<tess::table_writer, destroys> writer(
        host.create_table(winc::utf8_to_utf16(target.string()), shape, false));
    const auto fail = [&](const char* step) {
        std::fprintf(stderr, "writer: %s failed: %s\n", step, winc::utf16_to_utf8(host.last_error()).c_str());
        return false;
    };
    if (!writer) return fail("create_table");
    const int id = writer->add_field(u"id", "Integer", 0);
    const int value = writer->add_field(u"value", "Double", 0);
    const int name = writer->add_field(u"name", "String", 0);
    if (id < 0 || value < 0 || name < 0) return fail("add_field");
    if (!writer->create()) return fail("create");
    const double nan = std::nan("");
    // One VARIANT per value, as tess_write passes them.
    for (size_t r = 0; r < rows.size(); ++r) {
        CComVariant v_id(rows.id[r], VT_I4);
        CComVariant v_value(rows.value[r]);
        CComVariant v_name(rows.name[r].c_str());
        if (!writer->set_value(id, &v_id) || !writer->set_value(value, &v_value) || !writer->set_value(name, &v_name))
            return fail("set_value");
        if (!writer->insert_point({rows.x[r], rows.y[r], nan, nan})) return fail("insert_point");
        if (!writer->store_row()) return fail("store_row");
    }
    writer->close();
    if (writer->rows_lost()) return fail("close");
    return true;
}

// ---- plain OGR

// The length the host gives a String field defined with length 0.
constexpr int host_string_width = 255;

using tess::bench::dataset_ptr;

bool ogr_write(const store& s, const fs::path& file, bool with_index, const point_rows& rows)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(s.driver);
    dataset_ptr ds(driver ? driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
    if (!ds) {
        std::fprintf(stderr, "OGR: cannot create %s\n", file.c_str());
        return false;
    }
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    CPLStringList layer_options;
    layer_options.SetNameValue("FID", "OBJECTID");
    layer_options.SetNameValue("GEOMETRY_NAME", "Shape");
    if (s.index_option && !with_index) layer_options.SetNameValue("SPATIAL_INDEX", "NO");
    OGRLayer* layer = ds->CreateLayer("points", &wgs84, wkbPoint, layer_options.List());
    if (!layer) return false;
    OGRFieldDefn id("id", OFTInteger), value("value", OFTReal), name("name", OFTString);
    name.SetWidth(host_string_width);
    if (layer->CreateField(&id) != OGRERR_NONE || layer->CreateField(&value) != OGRERR_NONE ||
        layer->CreateField(&name) != OGRERR_NONE)
        return false;
    // Transactions of 100000 rows, as the host's writer commits (and as
    // ogr2ogr groups them by default).
    const bool transactions = ds->TestCapability(ODsCTransactions);
    if (transactions) ds->StartTransaction();
    OGRFeature feature(layer->GetLayerDefn());
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        feature.SetFID(OGRNullFID);
        feature.SetField(0, rows.id[r]);
        feature.SetField(1, rows.value[r]);
        text = winc::utf16_to_utf8(rows.name[r]);
        feature.SetField(2, text.c_str());
        feature.SetGeometryDirectly(new OGRPoint(rows.x[r], rows.y[r]));
        if (layer->CreateFeature(&feature) != OGRERR_NONE) return false;
        if (transactions && (r + 1) % 100000 == 0) {
            ds->CommitTransaction();
            ds->StartTransaction();
        }
    }
    if (transactions) ds->CommitTransaction();
    return true;
}

// ---- what was written

struct written {
    long long rows = -1;
    bool index = false;
};

written inspect(const store& s, const fs::path& file)
{
    written w;
    dataset_ptr ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds ? ds->GetLayerByName("points") : nullptr;
    if (!layer) return w;
    w.rows = layer->GetFeatureCount();
    if (std::string(s.driver) == "GPKG") {
        OGRLayer* result =
            ds->ExecuteSQL("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'rtree_points_%'", nullptr, nullptr);
        if (result) {
            std::unique_ptr<OGRFeature> f(result->GetNextFeature());
            w.index = f && f->GetFieldAsInteger(0) > 0;
            ds->ReleaseResultSet(result);
        }
    } else {
        for (const auto& entry : fs::directory_iterator(file))
            if (entry.path().extension() == ".spx") w.index = true;
    }
    return w;
}

// ---- timing

struct timing {
    double seconds = -1;
    written result;
    bool ok(long long rows) const { return seconds > 0 && result.rows == rows; }
};

// One side's runs: each run writes `file` anew.
struct side {
    fs::path file;
    std::function<bool()> run;
    std::vector<double> times;
};

// The median of each side, the sides taking turns run by run, so that both
// see the same state of the machine and of the process's heap (a side run
// after the other finds the memory the other freed).
std::pair<timing, timing> medians_of(int repeat, const store& s, side& a, side& b)
{
    for (int i = 0; i < repeat; ++i) {
        for (side* one : {&a, &b}) {
            fs::remove_all(one->file);
            const auto start = std::chrono::steady_clock::now();
            if (!one->run()) return {};
            one->times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const auto median = [&](side& one) {
        timing t;
        std::sort(one.times.begin(), one.times.end());
        t.seconds = one.times[one.times.size() / 2];
        t.result = inspect(s, one.file);
        return t;
    };
    return {median(a), median(b)};
}

// Whether the two files hold the same rows in the same order: the same
// fields, values and points. Prints the first difference.
bool same_rows(const fs::path& a, const fs::path& b)
{
    dataset_ptr da(GDALDataset::Open(a.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    dataset_ptr db(GDALDataset::Open(b.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* la = da ? da->GetLayerByName("points") : nullptr;
    OGRLayer* lb = db ? db->GetLayerByName("points") : nullptr;
    if (!la || !lb) return false;
    OGRFeatureDefn* defn_a = la->GetLayerDefn();
    OGRFeatureDefn* defn_b = lb->GetLayerDefn();
    if (defn_a->GetFieldCount() != defn_b->GetFieldCount()) {
        std::printf("  written rows differ: %d fields against %d\n", defn_a->GetFieldCount(), defn_b->GetFieldCount());
        return false;
    }
    for (long long row = 1;; ++row) {
        std::unique_ptr<OGRFeature> fa(la->GetNextFeature());
        std::unique_ptr<OGRFeature> fb(lb->GetNextFeature());
        if (!fa || !fb) {
            if (!fa && !fb) return true;
            std::printf("  written rows differ: one file ends at row %lld\n", row);
            return false;
        }
        bool same = fa->GetFID() == fb->GetFID();
        for (int i = 0; same && i < defn_a->GetFieldCount(); ++i) {
            const int j = defn_b->GetFieldIndex(defn_a->GetFieldDefn(i)->GetNameRef());
            same = j >= 0 && fa->IsFieldSetAndNotNull(i) == fb->IsFieldSetAndNotNull(j) &&
                   std::string(fa->GetFieldAsString(i)) == fb->GetFieldAsString(j) &&
                   fa->GetFieldAsDouble(i) == fb->GetFieldAsDouble(j);
        }
        const OGRGeometry* ga = fa->GetGeometryRef();
        const OGRGeometry* gb = fb->GetGeometryRef();
        same = same && (ga && gb ? ga->Equals(gb) != FALSE : ga == gb);
        if (!same) {
            std::printf("  written rows differ at row %lld\n", row);
            return false;
        }
    }
}

void print_line(const char* what, const timing& t, long long rows)
{
    if (!t.ok(rows)) {
        std::printf("  %-22s failed (%lld rows written)\n", what, t.result.rows);
        return;
    }
    std::printf("  %-22s %8.3f s %12.0f rows/s  index %s\n", what, t.seconds, double(rows) / t.seconds,
                t.result.index ? "yes" : "no");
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
        else if (arg == "--only") opts.only = next;
        else return false;
    }
    return opts.rows > 0 && opts.repeat > 0;
}

} // namespace

int main(int argc, char** argv)
{
    options opts;
    if (!parse(argc, argv, opts)) {
        std::fprintf(stderr, "usage: %s [--library FILE] [--data FOLDER] [--rows N] [--repeat N] [--only DRIVER]\n", argv[0]);
        return 2;
    }
    tess::host_api* host = tess::bench::bound_host(opts.library);
    if (!host) return 1;
    GDALAllRegister();
    const point_rows rows(opts.rows);
    const fs::path folder = opts.data / ("write-" + std::to_string(opts.rows));
    fs::create_directories(folder);

    bool all_ok = true;
    std::printf("write benchmark: %d points (id, value, name), median of %d\n", opts.rows, opts.repeat);
    std::printf("both sides: name as String(%d), transactions of 100000 rows where the store has them\n",
                host_string_width);
    for (const store& s : stores) {
        if (!opts.only.empty() && opts.only != s.driver) continue;
        for (const bool with_index : {true, false}) {
            if (!with_index && !s.index_option) {
                std::printf("%s without an index: the driver has no such option, skipped\n", s.label);
                continue;
            }
            if (with_index) unsetenv("TESS_HOST_SPATIAL_INDEX");
            else setenv("TESS_HOST_SPATIAL_INDEX", "NO", 1);
            const fs::path writer_file = folder / (std::string("writer-") + s.file);
            const fs::path ogr_file = folder / (std::string("ogr-") + s.file);
            side writer_side{writer_file, [&] { return writer_write(*host, writer_file / "points", rows); }, {}};
            side ogr_side{ogr_file, [&] { return ogr_write(s, ogr_file, with_index, rows); }, {}};
            const auto [writer, ogr] = medians_of(opts.repeat, s, writer_side, ogr_side);
            std::printf("%s, %s\n", s.label, with_index ? "each side's default index" : "without an index");
            print_line("table writer", writer, opts.rows);
            print_line("OGR feature loop", ogr, opts.rows);
            bool ok = writer.ok(opts.rows) && ogr.ok(opts.rows);
            if (ok) {
                std::printf("  ratio (time) writer/OGR %.2f%s\n", writer.seconds / ogr.seconds,
                            writer.result.index != ogr.result.index ? "  (not comparable: index differs)" : "");
                ok = same_rows(writer_file, ogr_file);
                std::printf("  written rows %s\n", ok ? "equal" : "differ");
            }
            fs::remove_all(writer_file);
            fs::remove_all(ogr_file);
            all_ok = all_ok && ok;
        }
    }
    unsetenv("TESS_HOST_SPATIAL_INDEX");
    return all_ok ? 0 : 1;
}
