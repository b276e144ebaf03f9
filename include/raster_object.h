// The host-access library's handle on one host raster. The slot order is the
// interface between the two libraries and must not change.
#pragma once

#include "column_record.h"
#include "sr_spec.h"
#include "wide_string.h"

#include "winc/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class dataset_object;

// How a raster reads a dataset: not at all, as the dataset of its bands (its
// own source), or as a file its mosaic lists.
enum class raster_source_role : int32_t { none = 0, own_source = 1, mosaic_member = 2 };

class raster_object {
public:
    // Slot 0. Bit 0 of flags deletes the object; the R side passes 1.
    virtual void destroy(unsigned flags) = 0;
    // The VARIANT results belong to the caller, who clears them.
    virtual VARIANT sr() = 0;
    virtual VARIANT rasterinfo() = 0;
    // The records are new and belong to the caller.
    virtual std::vector<column_record*> attribute_table() = 0;
    virtual bool update(const std::string& key, const VARIANT& value) = 0;
    virtual bool set_sr(const sr_spec& sr) = 0;
    virtual bool select_block(int32_t x, int32_t y, int32_t rows, int32_t columns) = 0;
    virtual bool read_block(void* buffer, int32_t band, uint8_t value_size, int32_t rows, int32_t columns) = 0;
    virtual bool write_block(const void* buffer, uint8_t value_size, int32_t rows, int32_t columns, int32_t x,
                             int32_t y) = 0;
    virtual void release_block() = 0;
    // New, owned by the caller; null on failure.
    virtual dataset_object* commit(const std::string& option) = 0;
    virtual bool save_as(const wide_string& path) = 0;
    // New, owned by the caller.
    virtual raster_object* clone() = 0;
    // Asked before an overwrite deletes what is at path (absolute).
    virtual raster_source_role source_role(const wide_string& path) = 0;

protected:
    ~raster_object() = default;
};

} // namespace tess
