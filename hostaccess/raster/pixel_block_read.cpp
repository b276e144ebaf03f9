// read_block: one plane of the current block into the caller's buffer.
#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "raster/cell_pair.h"
#include "raster/cell_conversion.h"
#include "raster/host_raster_object.h"
#include "raster/pixel_vartypes.h"

#include <algorithm>

namespace tess {
namespace {

// The part of a block to read, set by read_block: rows and columns to copy, the window's offset
// (dx, dy) inside the block, the block's width in cells, and stride, the caller's row length in
// cells, which can be larger than columns.
struct read_area {
    int32_t rows, columns, dx, dy, block_width, stride;
};

template <class Source, class Target> void widen(const Source* cells, Target* out, const read_area& area)
{
    for (int32_t i = 0; i < area.rows; ++i) {
        // Window row i is block row i + dy, starting dx cells in; with block_width 256, dx 10, dy
        // 3 and i 0 the row starts at cell 3 * 256 + 10 = 778.
        const Source* from = cells + std::size_t(i + area.dy) * area.block_width + area.dx;
        // Output rows sit stride cells apart, so a clipped window leaves the cells at the end of
        // each row as they were.
        Target* to = out + std::size_t(i) * area.stride;
        for (int32_t j = 0; j < area.columns; ++j) to[j] = Target(from[j]);
    }
}

// Every cell through a VARIANT and VariantChangeType, as the host's value
// access gives it, but read from the plane's array.
template <class Source>
void convert_each(const Source* cells, VARTYPE source, VARTYPE target, uint8_t value_size, char* out,
                  const read_area& area)
{
    for (int32_t i = 0; i < area.rows; ++i) {
        const Source* from = cells + std::size_t(i + area.dy) * area.block_width + area.dx;
        // The byte offset of output row i is i * stride * value_size, because the buffer is
        // addressed in bytes here.
        char* to = out + std::size_t(i) * area.stride * value_size;
        for (int32_t j = 0; j < area.columns; ++j) {
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = source;
            // The cell's bytes go to the start of the VARIANT's value union, where every member
            // begins; vt set just above tells how to read them.
            std::memcpy(&cell.llVal, &from[j], sizeof(Source));
            copy_converted(cell, target, value_size, to + std::size_t(j) * value_size);
        }
    }
}

template <class Source>
void read_plane(const void* data, VARTYPE source, VARTYPE target, uint8_t value_size, void* buffer,
                const read_area& area)
{
    const auto* cells = static_cast<const Source*>(data);
    // Every plane type listed in read_through_array converts to double by a plain cast.
    if (target == VT_R8) return widen(cells, static_cast<double*>(buffer), area);
    // 8- and 16-bit integers always fit in int32, so the cast keeps their value.
    if (target == VT_I4 && sizeof(Source) <= 2 && std::is_integral_v<Source>)
        return widen(cells, static_cast<int32_t*>(buffer), area);
    if (target == VT_I4 && source == VT_I4) return widen(cells, static_cast<int32_t*>(buffer), area);
    if (target == VT_I1 && source == VT_I1) return widen(cells, static_cast<int8_t*>(buffer), area);
    // Any other pair, such as a VT_R4 plane read as VT_I4, goes cell by cell through the VARIANT
    // conversion.
    convert_each(cells, source, target, value_size, static_cast<char*>(buffer), area);
}

// The plane's own array when it holds `rows` x `columns` cells of the
// plane's type; false (nothing read) otherwise.
bool read_through_array(stelmar::pixel_block* block, int32_t band, VARTYPE target, uint8_t value_size,
                        void* buffer, const read_area& area, int32_t block_rows)
{
    LONG pixel_type = -1;
    if (FAILED(block->get_pixel_type(band, &pixel_type))) return false;
    const VARTYPE source = pixel_vartype(pixel_type);
    VARIANT plane;
    VariantInit(&plane);
    // Only a by-reference array of exactly the plane's VARIANT type is used; anything else falls
    // back to per-cell reads.
    if (block->get_plane_array(band, &plane) != S_OK || plane.vt != (VT_BYREF | VT_ARRAY | source) ||
        plane.pparray == nullptr || *plane.pparray == nullptr)
        return false;
    SAFEARRAY* array = *plane.pparray;
    VARTYPE held = VT_EMPTY;
    LONG low = 1, high = -1;
    // The array must be one-dimensional and hold block_width * block_rows cells, so that row-major
    // indexing in widen and convert_each stays inside it.
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &held)) || held != source ||
        FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) ||
        std::int64_t(high) - low + 1 != std::int64_t(area.block_width) * block_rows)
        return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return false;
    switch (source) {
    case VT_UI1: read_plane<uint8_t>(data, source, target, value_size, buffer, area); break;
    case VT_I1: read_plane<int8_t>(data, source, target, value_size, buffer, area); break;
    case VT_UI2: read_plane<uint16_t>(data, source, target, value_size, buffer, area); break;
    case VT_I2: read_plane<int16_t>(data, source, target, value_size, buffer, area); break;
    case VT_UI4: read_plane<uint32_t>(data, source, target, value_size, buffer, area); break;
    case VT_I4: read_plane<int32_t>(data, source, target, value_size, buffer, area); break;
    case VT_R4: read_plane<float>(data, source, target, value_size, buffer, area); break;
    case VT_R8: read_plane<double>(data, source, target, value_size, buffer, area); break;
    // The array is unlocked before giving up, as on the success path.
    default: SafeArrayUnaccessData(array); return false;
    }
    SafeArrayUnaccessData(array);
    return true;
}

} // namespace

// Reads the cells at the requested window's corner into the current block; it serves blocks that
// select_block made for a new raster without reading them.
bool host_raster_object::fetch_cells()
{
    CComPtr<stelmar::point> corner = cell_pair(requested_window.x, requested_window.y);
    if (!corner || raster->read(corner, block) != S_OK) {
        set_error_info_unless_described(
            u"the cells of this new raster cannot be read: open its dataset again to read them");
        return false;
    }
    // Cleared only on success, so a later read_block will not fetch again.
    block_unread = false;
    return true;
}

bool host_raster_object::read_block(void* buffer, int32_t band, uint8_t value_size, int32_t rows,
                                    int32_t columns) noexcept
{
    return guarded(false, [&] {
        if (!block || buffer == nullptr) return false;
        LONG planes = 0;
        block->get_plane_count(&planes);
        // The unsigned compare also rejects a negative band: -1 becomes 4294967295. When
        // get_plane_count fails, planes stays 0 and every band is rejected.
        if (uint32_t(band) >= uint32_t(std::max<LONG>(planes, 0))) return false;
        const VARTYPE target = target_type(value_size);
        // When target_type gives no VARIANT type for value_size, nothing is written and true is
        // returned.
        if (target == VT_EMPTY) return true;
        // A plane without values would leave the buffer as it was, which the
        // caller would take for the cells.
        LONG pixel_type = -1;
        if (FAILED(block->get_pixel_type(band, &pixel_type))) return false;
        if (pixel_vartype(pixel_type) == VT_EMPTY) {
            set_error_info(cellless_type_reason(pixel_type, u"read").c_str());
            return false;
        }
        if (block_unread && !fetch_cells()) return false;
        // select_block keeps a block only around the window, so an offset
        // outside the block is no window of it.
        const int64_t dx64 = int64_t{requested_window.x} - block_window.x;
        const int64_t dy64 = int64_t{requested_window.y} - block_window.y;
        // A negative offset means the window starts before the block; above INT32_MAX it cannot be
        // used as a cell index.
        if (dx64 < 0 || dy64 < 0 || dx64 > INT32_MAX || dy64 > INT32_MAX) return false;
        const int32_t dx = int32_t(dx64), dy = int32_t(dy64);
        LONG width = 0, height = 0;
        block->get_width(&width);
        block->get_height(&height);
        // The window's offset inside the block bounds what is read, so no
        // cell outside the block is asked for.
        const read_area area{std::max(0, std::min(rows, height - dy)), std::max(0, std::min(columns, width - dx)),
                             dx, dy, width, columns};
        if (area.rows == 0 || area.columns == 0) return true;
        // block_rows is the block's height, so the array check compares against the whole block
        // and not just the window.
        if (read_through_array(block, band, target, value_size, buffer, area, height)) return true;
        char* out = static_cast<char*>(buffer);
        for (int32_t i = 0; i < area.rows; ++i) {
            for (int32_t j = 0; j < area.columns; ++j) {
                CComVariant cell;
                // A cell whose value cannot be got is skipped, and its slot in the buffer keeps
                // its old value.
                if (block->get_value(band, j + dx, i + dy, &cell) != S_OK) continue;
                copy_converted(cell, target, value_size, out + (std::size_t(i) * columns + j) * value_size);
            }
        }
        return true;
    });
}

} // namespace tess
