// Doubles of the host-access library for the dataset and utility routines:
// a host_api and a dataset_object that record what they were asked and
// answer what the test set.
#pragma once

#include "host_api_double.h"
#include "object_doubles.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess::r::testing {

// Can be destroyed only through destroy, since the destructor is private. Every destroy call is
// logged by name in destroy_log, even one that does not delete.
class recording_dataset final : public dataset_object {
public:
    // One entry per select call, holding its arguments as given.
    struct select_call {
        std::vector<wide_string> fields;
        wide_string where_clause;
        bool selected = false;
        sr_spec sr;
        bool densify = false;
        int geometry_format = -1;
    };

    explicit recording_dataset(std::string name = "recorded") : name_(std::move(name)) {}

    // What type_name answers; tests may replace it.
    const char* type = "FeatureClass";
    children_list listed;
    // Makes the records select hands out; none by default.
    std::function<std::vector<column_record*>()> records;
    std::vector<select_call> selects;

    // Only flag bit 1 deletes the object; with destroy(0) it stays alive and only the name is
    // logged.
    void destroy(unsigned flags) override
    {
        destroy_log().push_back(name_);
        if (flags & 1) delete this;
    }
    const char* type_name() override { return type; }
    bool is_table() override { return true; }
    bool is_feature_class() override { return true; }
    VARIANT props() override { return null_variant(); }
    VARIANT metadata() override { return null_variant(); }
    VARIANT shape_info() override { return null_variant(); }
    VARIANT sr() override { return null_variant(); }
    VARIANT extent() override { return null_variant(); }
    VARIANT fields() override { return null_variant(); }
    // Hands out a copy of listed on each call.
    children_list children() override { return listed; }
    std::vector<column_record*> select(const std::vector<wide_string>& fields, const wide_string& where_clause,
                                       bool selected, const sr_spec& sr, bool densify, int geometry_format) override
    {
        selects.push_back({fields, where_clause, selected, sr, densify, geometry_format});
        // The records callback runs anew on each select, so each call can hand out fresh records.
        // When it is unset, select gives none.
        return records ? records() : std::vector<column_record*>{};
    }

private:
    ~recording_dataset() = default;
    std::string name_;
};

// Records paths, conversions and raster calls as text. It hands out each object a test parks in
// to_open or to_make at most once.
class recording_host_api final : public host_api_double {
public:
    // What open_dataset hands out (then forgotten here).
    dataset_object* to_open = nullptr;
    std::vector<wide_string> opened_paths;
    std::vector<wide_string> deleted_paths;
    // What delete_dataset answers, whatever the path.
    bool delete_result = true;
    std::vector<std::string> conversions;
    // Every conversion answers this same text, whatever its input.
    std::string conversion_result = "+proj=longlat +datum=WGS84 +no_defs";

    // Paths dataset_exists answers true for.
    std::vector<wide_string> existing;
    // What create_raster and open_raster hand out (then forgotten here), and
    // their calls as text: "create <path> <origin x> <origin y> <cell x>
    // <cell y> <rows> <columns> <bands> <pixel type> <compression> <wkid>",
    // "open <bands...>".
    raster_object* to_make = nullptr;
    std::vector<std::string> raster_calls;

    bool dataset_exists(const wide_string& path) override
    {
        // Needs an exact match against one of the listed paths.
        for (const wide_string& p : existing)
            if (p == path) return true;
        return false;
    }
    raster_object* create_raster(const wide_string& path, double origin_x, double origin_y, double cellsize_x,
                                 double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                                 int32_t compression_type, const sr_spec& sr) override
    {
        // Each path code unit is turned into one char, so only ASCII paths read as written.
        std::string call = "create " + std::string(path.begin(), path.end());
        // std::to_string writes six decimals, then the text is cut to five characters: 0.5 gives
        // 0.500000 and then 0.500, and 100.25 gives 100.2.
        for (double v : {origin_x, origin_y, cellsize_x, cellsize_y}) call += " " + std::to_string(v).substr(0, 5);
        for (int32_t v : {rows, columns, bands, pixel_type, compression_type, sr.wkid}) call += " " + std::to_string(v);
        raster_calls.push_back(call);
        // Hands out to_make and clears it, so a second call without a new to_make gets null.
        return std::exchange(to_make, nullptr);
    }
    // The dataset argument is ignored; only the band list is recorded.
    raster_object* open_raster(dataset_object*, const std::vector<int32_t>& bands) override
    {
        std::string call = "open";
        for (int32_t b : bands) call += " " + std::to_string(b);
        raster_calls.push_back(call);
        return std::exchange(to_make, nullptr);
    }
    // Each conversion is logged with a tag for its source kind (wkt:, wkid: or proj4:) followed by
    // the input.
    std::string proj4_from_wkt(const std::string& wkt) override { return converted("wkt:" + wkt); }
    std::string proj4_from_wkid(int32_t wkid) override { return converted("wkid:" + std::to_string(wkid)); }
    std::string wkt_from_proj4(const std::string& proj4) override { return converted("proj4:" + proj4); }
    bool delete_dataset(const wide_string& path) override
    {
        deleted_paths.push_back(path);
        return delete_result;
    }
    dataset_object* open_dataset(const wide_string& path) override
    {
        opened_paths.push_back(path);
        // The same once-only hand-out as for rasters; the opened object is no longer tracked here.
        return std::exchange(to_open, nullptr);
    }

private:
    std::string converted(std::string call)
    {
        conversions.push_back(std::move(call));
        return conversion_result;
    }
};

} // namespace tess::r::testing
