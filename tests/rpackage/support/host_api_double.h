// A host_api that answers every operation with its failure value and keeps a
// status record and an error text; the doubles of the routine tests extend it
// with the operations their tests look at.
#pragma once

#include "host_api.h"

#include <utility>

namespace tess::r::testing {

class host_api_double : public host_api {
public:
    host_status_record status;
    // Handed out, and forgotten, by the next last_error().
    wide_string error_text;

    const host_status_record* host_status() override { return &status; }
    tool_parameters* make_tool_parameters(void*, void*) override { return nullptr; }
    bool enumerate_environment(const environment_callback&) override { return false; }
    std::string proj4_from_wkt(const std::string&) override { return {}; }
    std::string proj4_from_wkid(int32_t) override { return {}; }
    std::string wkt_from_proj4(const std::string&) override { return {}; }
    wide_string last_error() override { return std::exchange(error_text, {}); }
    bool dataset_exists(const wide_string&) override { return false; }
    bool delete_dataset(const wide_string&) override { return false; }
    dataset_object* open_dataset(const wide_string&) override { return nullptr; }
    table_writer* create_table(const wide_string&, const shape_spec&, bool) override { return nullptr; }
    raster_object* open_raster(dataset_object*, const std::vector<int32_t>&) override { return nullptr; }
    raster_object* create_raster(const wide_string&, double, double, double, double, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, const sr_spec&) override
    {
        return nullptr;
    }
    bool portal_sign_in(const wide_string&, const wide_string&, const wide_string&, wide_string*) override
    {
        return false;
    }
    VARIANT portal_status() override
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_NULL;
        return v;
    }
};

} // namespace tess::r::testing
