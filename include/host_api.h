// The host-access library's whole service: one static object, handed out by
// its only export `api`. The slot order is the interface between the two
// libraries and must not change.
#pragma once

#include "dataset_object.h"
#include "host_status_record.h"
#include "raster_object.h"
#include "shape_spec.h"
#include "sr_spec.h"
#include "table_writer.h"
#include "tool_parameters.h"
#include "wide_string.h"

#include "winc/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

using environment_callback = std::function<bool(wide_string& name, VARIANT& value)>;

// Objects marked "new" are heap objects of the host-access library that the
// caller destroys through their slot 0; VARIANT results belong to the caller.
// Failures come back as false, null, VT_NULL or an empty text, with the reason
// (where there is one) in the calling thread's error object, read by last_error.
class host_api {
public:
    // Binds to the installed host on the first call; the record lives as long
    // as the process.
    virtual const host_status_record* host_status() = 0;
    // host_object is not used. parameter_array is the host's array of the
    // tool's parameters, as the host handed it over (no reference is taken).
    virtual tool_parameters* make_tool_parameters(void* host_object, void* parameter_array) = 0;
    virtual bool enumerate_environment(const environment_callback& callback) = 0;
    // Spatial-reference texts are UTF-8; empty on failure, with no error text.
    virtual std::string proj4_from_wkt(const std::string& wkt) = 0;
    virtual std::string proj4_from_wkid(int32_t wkid) = 0;
    virtual std::string wkt_from_proj4(const std::string& proj4) = 0;
    // The calling thread's error text; reading it empties it.
    virtual wide_string last_error() = 0;
    virtual bool dataset_exists(const wide_string& path) = 0;
    virtual bool delete_dataset(const wide_string& path) = 0;
    virtual dataset_object* open_dataset(const wide_string& path) = 0;
    virtual table_writer* create_table(const wide_string& path, const shape_spec& shape, bool validate) = 0;
    // Band numbers count from 1.
    virtual raster_object* open_raster(dataset_object* dataset, const std::vector<int32_t>& bands) = 0;
    virtual raster_object* create_raster(const wide_string& path, double origin_x, double origin_y,
                                         double cellsize_x, double cellsize_y, int32_t rows, int32_t columns,
                                         int32_t bands, int32_t pixel_type, int32_t compression_type,
                                         const sr_spec& sr) = 0;
    virtual bool portal_sign_in(const wide_string& url, const wide_string& user_name, const wide_string& password,
                                wide_string* token) = 0;
    // A named list of the portal state, or VT_NULL.
    virtual VARIANT portal_status() = 0;

protected:
    ~host_api() = default;
};

// The type of the export, for callers that resolve it by name.
using api_function = host_api* (*)(bool in_process);

} // namespace tess

// The library's only export. in_process false: COM is initialised once per
// process on the first such call's thread, and null comes back (now and on
// every later call with false) when that failed. in_process true: COM is left
// to the host. Every call records the flag.
extern "C" __attribute__((visibility("default"))) tess::host_api* api(bool in_process);
