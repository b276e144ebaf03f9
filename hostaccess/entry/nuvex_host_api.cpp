/*
 * Gives the library's host_api interface one statically stored object whose methods forward each
 * call to the library's free function for that job. Most methods pass their body as a lambda to
 * guarded, or to guarded_quietly for the spatial-reference conversions, together with the value to
 * return if the body fails, so each noexcept method still returns its declared type. host_status,
 * portal_sign_in and portal_status call straight through. The object holds no state, and
 * nuvex_host_api_object hands out its address.
 */
#include "entry/nuvex_host_api.h"

#include "entry/boundary.h"
#include "writing/create_table.h"
#include "datasets/dataset_by_path.h"
#include "entry/error_channel.h"
#include "entry/host_binding.h"
#include "geoprocessing/enumerate_environment.h"
#include "geoprocessing/tool_parameters_object.h"
#include "portal/edition_portal.h"
#include "raster/raster_makers.h"
#include "spatial_reference/spatial_reference_conversion.h"

#include "winc/platform.h"

namespace tess {
namespace {

// Every operation runs its body inside the boundary. The operations whose
// services are not part of this build yet give their failure result.
class nuvex_host_api final : public host_api {
public:
    // Being constexpr lets the_host_api below be constinit, so the object is built at compile time
    // and no dynamic-initialisation order decides when it becomes usable.
    constexpr nuvex_host_api() = default;

    const host_status_record* host_status() noexcept override { return tess::host_status(); }

    // The array is the host's gp_array interface. Null, with a text, only
    // when splitting throws (memory).
    tool_parameters* make_tool_parameters(void* host_object, void* parameter_array) noexcept override
    {
        // The explicit type argument makes the fallback a tool_parameters* rather than a bare
        // nullptr. host_object is passed on, but make_tool_parameters does not use it. The
        // parameter array crosses the interface as void* and is cast without a check.
        return guarded<tool_parameters*>(nullptr, [&] {
            return tess::make_tool_parameters(host_object, static_cast<stelmar::gp_array*>(parameter_array));
        });
    }

    bool enumerate_environment(const environment_callback& callback) noexcept override
    {
        return guarded(false, [&] { return tess::enumerate_environment(callback); });
    }

    // The spatial-reference conversions leave no text in the error channel.
    std::string proj4_from_wkt(const std::string& wkt) noexcept override
    {
        // guarded_quietly is used so these conversions leave no text in the error channel; an
        // empty string comes back on failure.
        return guarded_quietly(std::string(), [&] { return tess::proj4_from_wkt(wkt); });
    }

    std::string proj4_from_wkid(int32_t wkid) noexcept override
    {
        return guarded_quietly(std::string(), [&] { return tess::proj4_from_wkid(wkid); });
    }

    std::string wkt_from_proj4(const std::string& proj4) noexcept override
    {
        return guarded_quietly(std::string(), [&] { return tess::wkt_from_proj4(proj4); });
    }

    // The text is read inside guarded like the other bodies, so a throw while building it gives an
    // empty string.
    wide_string last_error() noexcept override { return guarded(wide_string(), [] { return com_error_text(); }); }

    bool dataset_exists(const wide_string& path) noexcept override
    {
        return guarded(false, [&] { return tess::dataset_exists(path); });
    }

    bool delete_dataset(const wide_string& path) noexcept override
    {
        return guarded(false, [&] { return tess::delete_dataset(path); });
    }

    dataset_object* open_dataset(const wide_string& path) noexcept override
    {
        return guarded<dataset_object*>(nullptr, [&] { return tess::open_dataset(path); });
    }

    table_writer* create_table(const wide_string& path, const shape_spec& shape, bool validate) noexcept override
    {
        return guarded<table_writer*>(nullptr, [&] { return tess::create_table(path, shape, validate); });
    }

    raster_object* open_raster(dataset_object* dataset, const std::vector<int32_t>& bands) noexcept override
    {
        return guarded<raster_object*>(nullptr, [&] { return tess::open_raster(dataset, bands); });
    }

    raster_object* create_raster(const wide_string& path, double origin_x, double origin_y, double cellsize_x,
                                 double cellsize_y, int32_t rows, int32_t columns, int32_t bands, int32_t pixel_type,
                                 int32_t compression_type, const sr_spec& sr) noexcept override
    {
        return guarded<raster_object*>(nullptr, [&] {
            return tess::create_raster(path, origin_x, origin_y, cellsize_x, cellsize_y, rows, columns, bands,
                                       pixel_type, compression_type, sr);
        });
    }

    // The portal calls are not wrapped in guarded; they return whatever the edition's portal
    // functions return.
    bool portal_sign_in(const wide_string& url, const wide_string& user_name, const wide_string& password,
                        wide_string* token) noexcept override
    {
        return edition_portal_sign_in(url, user_name, password, token);
    }

    VARIANT portal_status() noexcept override { return edition_portal_status(); }
};

// constinit makes the compiler reject any initialisation that is not constant, which the constexpr
// default constructor allows.
constinit nuvex_host_api the_host_api;

} // namespace

// The same address on every call; the object has static storage and must not be deleted.
host_api* nuvex_host_api_object() { return &the_host_api; }

} // namespace tess
