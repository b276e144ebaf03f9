/*
 * Checks once per process whether the linked OpenFileGDB driver reads pre-1970 datetimes one
 * second late. probe writes 1969-12-31 00:00:00 into a new in-memory geodatabase, reopens it with
 * OpenFileGDB alone and reads the value back. gdb_reads_early_dates_late runs probe under
 * std::call_once and caches the answer.
 */
#include "datasets/gdb_date_fix.h"

#include "datasets/gdal_errors.h"

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <mutex>
#include <string>

namespace host {
namespace {

// True only when the value comes back exactly one second late. Any failure along the way (no
// driver, a failed create, write or open) gives false, so the correction stays off.
bool probe()
{
    ensure_gdal_registered();
    gdal_quiet quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    if (driver == nullptr) return false;
    // The address of a local makes the name distinct from other calls running at the same time;
    // /vsimem keeps the probe off disk.
    const std::string path = "/vsimem/plexcore-date-check-" + std::to_string(reinterpret_cast<uintptr_t>(&quiet)) + ".gdb";
    bool late = false;
    bool written = false;
    if (GDALDataset* made = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr)) {
        if (OGRLayer* layer = made->CreateLayer("dates", nullptr, wkbNone, nullptr)) {
            OGRFieldDefn field("stamp", OFTDateTime);
            if (layer->CreateField(&field) == OGRERR_NONE) {
                OGRFeature feature(layer->GetLayerDefn());
                feature.SetField(0, 1969, 12, 31, 0, 0, 0.0f, 0);
                written = layer->CreateFeature(&feature) == OGRERR_NONE;
            }
        }
        // Closed before reopening, so the read goes through the file as written and not through
        // the writer's state.
        GDALClose(made);
        const char* const drivers[] = {"OpenFileGDB", nullptr};
        // Opens only after a successful write, and lets only OpenFileGDB answer the open.
        if (auto* read = !written ? nullptr : GDALDataset::FromHandle(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr))) {
            OGRLayer* layer = read->GetLayer(0);
            if (OGRFeature* feature = layer ? layer->GetNextFeature() : nullptr) {
                int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
                float second = 0;
                if (feature->GetFieldAsDateTime(0, &year, &month, &day, &hour, &minute, &second, &zone))
                    late = year == 1969 && month == 12 && day == 31 && hour == 0 && minute == 0 && second == 1.0f;
                OGRFeature::DestroyFeature(feature);
            }
            GDALClose(read);
        }
    }
    // Removes the in-memory geodatabase on every path once Create has run.
    VSIRmdirRecursive(path.c_str());
    return late;
}

} // namespace

bool gdb_reads_early_dates_late()
{
    static std::once_flag once;
    static bool late = false;
    // Concurrent first callers wait for this single probe; every later call returns the stored
    // result.
    std::call_once(once, [] { late = probe(); });
    return late;
}

} // namespace host
