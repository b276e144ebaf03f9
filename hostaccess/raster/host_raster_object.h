// The library's raster_object: one host raster as the R side holds it, with
// the pixel block it reads and writes through.
#pragma once

#include "raster_object.h"

#include "stelmar/dataset.h"
#include "stelmar/pixel_block.h"
#include "stelmar/raster.h"
#include "stelmar/raster_function.h"
#include "winc/atl.h"

#include <cstdint>
#include <vector>

namespace tess {

struct pixel_window {
    int32_t x = -1, y = 0, columns = 0, rows = 0;
};

class host_raster_object final : public raster_object {
public:
    host_raster_object() { VariantInit(&nodata_in); }
    host_raster_object(const host_raster_object&) = delete;
    host_raster_object& operator=(const host_raster_object&) = delete;

    // Run once by the makers; false leaves an object the maker destroys.
    bool init(stelmar::dataset* dataset, const std::vector<int32_t>& bands, stelmar::spatial_reference* reference,
              int32_t rows, int32_t columns, stelmar::envelope* envelope);

    void destroy(unsigned flags) noexcept override;
    VARIANT sr() noexcept override;
    VARIANT rasterinfo() noexcept override;
    std::vector<column_record*> attribute_table() noexcept override;
    bool update(const std::string& key, const VARIANT& value) noexcept override;
    bool set_sr(const sr_spec& spec) noexcept override;
    bool select_block(int32_t x, int32_t y, int32_t rows, int32_t columns) noexcept override;
    bool read_block(void* buffer, int32_t band, uint8_t value_size, int32_t rows, int32_t columns) noexcept override;
    bool write_block(const void* buffer, uint8_t value_size, int32_t rows, int32_t columns, int32_t x,
                     int32_t y) noexcept override;
    void release_block() noexcept override;
    dataset_object* commit(const std::string& option) noexcept override;
    bool save_as(const wide_string& path) noexcept override;
    raster_object* clone() noexcept override;
    raster_source_role source_role(const wide_string& path) noexcept override;

    CComPtr<stelmar::raster> raster;
    CComPtr<stelmar::pixel_block> block;
    CComPtr<stelmar::raster_function> function_object;
    pixel_window block_window;
    pixel_window requested_window;
    // A block made for writing on a new raster, whose cells the first
    // read_block fetches: the same object may read what it wrote.
    bool block_unread = false;
    bool modified = false;
    // Only a VT_I4 or VT_R8 value is kept; any other type is kept as its tag
    // alone, so the field never refers to memory it does not own.
    VARIANT nodata_in;
    bool new_dataset = false;

    // Keeps the value's type, and its value when it is VT_I4 or VT_R8.
    void keep_nodata(const VARIANT& value) noexcept;

private:
    ~host_raster_object() = default;
    // Reads the cells of an unread block at requested_window; false (with a
    // text) when the host cannot.
    bool fetch_cells();
};

// Deletes through operation 0, for the makers' owners.
struct raster_object_deleter {
    void operator()(raster_object* object) const noexcept { object->destroy(1); }
};

} // namespace tess
